/*
 * Makes uniquely named directories under the temporary root and ties their removal to a TempDir's
 * lifetime.
 */
#include "support/temp_dir.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace mrl::test {

std::string temp_root() {
    for (const char* name : {"TEST_TMPDIR", "TMPDIR"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return "/tmp";
}

std::string make_temp_dir(std::string_view prefix) {
    std::string tmpl = (std::filesystem::path(temp_root()) / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    char real[PATH_MAX];
    // Resolves symbolic links, and falls back to the path as made if that fails.
    return realpath(buf.data(), real) ? std::string(real) : std::string(buf.data());
}

TempDir::TempDir(std::string_view prefix) : path_(make_temp_dir(prefix)) {}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace mrl::test
