/*
 * Finds the shared data step by step, each function building on the one before and passing an
 * absent folder or file on as "".
 */
#include "support/shared_data.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace mrl::test {

std::string shared_data_where() {
    const char* over = std::getenv("MARLET_SHARED_DATA");
    // A variable set to nothing counts as unset.
    return over && *over ? over : MARLET_SHARED_DATA;
}

std::string shared_data_dir() {
    const std::string where = shared_data_where();
    std::error_code ec;
    // With an error_code a failed lookup gives false instead of throwing.
    return std::filesystem::is_directory(where, ec) ? where : std::string();
}

std::string shared_data_file(std::string_view name) {
    const std::string dir = shared_data_dir();
    if (dir.empty()) return {};
    const std::string file = dir + "/" + std::string(name);
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? file : std::string();
}

// An empty file and a missing one both give ""; shared_data_file tells them apart.
std::string shared_data_bytes(std::string_view name) {
    const std::string file = shared_data_file(name);
    if (file.empty()) return {};
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace mrl::test
