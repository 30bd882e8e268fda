// A fresh directory for one test, under the test framework's temporary directory.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mrl::test {

// Makes ::testing::TempDir()/<prefix>-XXXXXX; "" when it cannot be made.
inline std::string make_temp_dir(std::string_view prefix) {
    std::string tmpl = (std::filesystem::path(::testing::TempDir()) / (std::string(prefix) + "-XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

}  // namespace mrl::test
