#include "replace_file.h"

#include "exclusive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tools {

bool replace_file(const std::string& path, std::string_view bytes, std::string& error) {
    namespace fs = std::filesystem;
    auto fail = [&](int err) {
        error = "cannot write " + path + ": " + std::strerror(err);
        return false;
    };
    std::error_code ec;
    fs::path target = path;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return fail(errno);
        bool ok = write_all(fd, bytes);
        int err = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        return ok || fail(err);
    }
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::canonical(target, ec);
        if (!ec) target = real;
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return fail(errno);
    int err = 0;
    bool ok = replace_by_rename(dfd, target.filename().string(), bytes, err);
    ::close(dfd);
    return ok || fail(err);
}

}  // namespace tools
