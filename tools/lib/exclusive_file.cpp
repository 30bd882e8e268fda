#include "exclusive_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

namespace tools {

namespace {

bool alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

int create_temporary(int dfd, const std::string& name, std::string& temp, int& err) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random{std::random_device{}()};
    for (int tries = 0; tries < 100; ++tries) {
        temp = "." + name + ".";
        for (int i = 0; i < 6; ++i) temp += letters[random() % (sizeof letters - 1)];
        int fd = ::openat(dfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    err = errno;
    temp.clear();
    return -1;
}

bool is_temporary_name_for(std::string_view temp, std::string_view name) {
    if (temp.size() != name.size() + 8 || temp[0] != '.' || temp.substr(1, name.size()) != name ||
        temp[name.size() + 1] != '.')
        return false;
    return std::all_of(temp.begin() + static_cast<std::ptrdiff_t>(name.size()) + 2, temp.end(), alnum);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool fill_and_close(int fd, std::string_view bytes, int& err) {
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok;
}

bool replace_by_rename(int dfd, const std::string& name, std::string_view bytes, int& err) {
    std::string temp;
    int fd = create_temporary(dfd, name, temp, err);
    if (fd < 0) return false;
    bool ok = fill_and_close(fd, bytes, err);
    if (ok && ::renameat(dfd, temp.c_str(), dfd, name.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) ::unlinkat(dfd, temp.c_str(), 0);
    return ok;
}

}  // namespace tools
