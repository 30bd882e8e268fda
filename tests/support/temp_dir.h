// Fresh temporary directories for the tests, the fuzz targets and the benchmarks.
#pragma once
#include <string>
#include <string_view>

namespace mrl::test {

// Where temporary directories go: TEST_TMPDIR or TMPDIR when set (as the test framework reads
// them), else /tmp.
std::string temp_root();

// Makes <temp_root>/<prefix>-XXXXXX and returns its real path; "" when it cannot be made.
std::string make_temp_dir(std::string_view prefix);

// A fresh directory, removed with all it holds at the end of its scope. path() is "" when it
// could not be made.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "marlet");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

private:
    std::string path_;
};

}  // namespace mrl::test
