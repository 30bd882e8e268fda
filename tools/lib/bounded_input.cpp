/*
 * Reads a whole input into memory and gives up once it is known to exceed a byte limit. A regular
 * file is judged by its size before reading; counting during the read catches pipes and files that
 * grow meanwhile.
 */
#include "bounded_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tools {

Input read_input(const std::string& path, std::uint64_t limit) {
    Input in;
    auto failed = [&](int err) {
        in.status = InputStatus::failed;
        in.bytes.clear();
        in.what = "cannot read " + path + ": " + std::strerror(err);
        return in;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may change errno.
        int err = errno;
        ::close(fd);
        return failed(err);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        // Opening a directory for reading succeeds, so the error is supplied here.
        return failed(EISDIR);
    }
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limit) {
        ::close(fd);
        in.status = InputStatus::too_big;
        in.what = "is " + std::to_string(st.st_size) + " bytes";
        return in;
    }
    if (S_ISREG(st.st_mode)) in.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        // Never more than one byte past the limit: enough to know the input is too long.
        std::uint64_t room = limit + 1 - in.bytes.size();
        ssize_t n = ::read(fd, buf, room < sizeof buf ? static_cast<std::size_t>(room) : sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return failed(err);
        }
        if (n == 0) break;
        in.bytes.append(buf, static_cast<std::size_t>(n));
        if (in.bytes.size() > limit) {
            ::close(fd);
            in.bytes.clear();
            in.bytes.shrink_to_fit();
            in.status = InputStatus::too_big;
            in.what = "holds more than " + std::to_string(limit) + " bytes";
            return in;
        }
    }
    ::close(fd);
    in.status = InputStatus::ok;
    return in;
}

}  // namespace tools
