/*
 * Gives each test its own directory, environment and program state, and takes them back in
 * TearDown. SetUp fills dir_ and old_cwd_ and resets the program; the file helpers resolve names
 * through path(), and write_set ends in prepend_path, which goes through set_env. Environment
 * changes made this way land in saved_env_, which TearDown replays.
 */
#include "support/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/kit.h"
#include "tables/state.h"

namespace fs = std::filesystem;

namespace mrl::test {

std::string row_text(const Screen& screen, int row) { return screen_row_utf8(screen, row); }
std::string row_text(int row) { return row_text(kit_screen(), row); }
std::uint8_t attr_at(int row, int col) { return kit_screen().at(row, col).attr; }

bool screen_shows(const Screen& screen, std::string_view text) {
    for (int r = 0; r < Screen::rows; ++r)
        if (row_text(screen, r).find(text) != std::string::npos) return true;
    return false;
}

void Scenario::SetUp() {
    dir_ = make_temp_dir("marlet");
    // A failure here leaves old_cwd_ empty, and TearDown, which still runs, then changes no
    // directory and removes none.
    ASSERT_FALSE(dir_.empty()) << "cannot make a temporary directory under " << temp_root();
    old_cwd_ = fs::current_path().string();
    fs::current_path(dir_);
    fresh_program(console);
}

void Scenario::TearDown() {
    end_program();
    for (const auto& [name, value] : saved_env_) {
        // No value means the variable was not set before the test, so it is removed rather than
        // set to "".
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    saved_env_.clear();
    // Leaves the test's directory before removing it.
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::string Scenario::path(std::string_view relative) const {
    // An absolute `relative` replaces dir_ altogether, as fs::path's operator/ does.
    return (fs::path(dir_) / relative).string();
}

std::string Scenario::write_file(std::string_view relative, std::string_view bytes) {
    const fs::path p = path(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << p;
    return p.string();
}

std::string Scenario::make_dir(std::string_view relative) {
    const fs::path p = path(relative);
    fs::create_directories(p);
    return p.string();
}

std::string Scenario::write_set(std::string_view nodelist, const qmfiles::SetExtras& extras, std::string_view sub,
                                qmfiles::SetSummary* summary) {
    const std::string set_dir = sub.empty() ? dir_ : path(sub);
    std::string error;
    // Not fatal: after a failure PATH is still changed and the directory returned.
    EXPECT_TRUE(qmfiles::write_set_from_text(set_dir, nodelist, extras, summary, &error))
        << "cannot write the set in " << set_dir << ": " << error;
    prepend_path(set_dir);
    return set_dir;
}

void Scenario::set_env(const std::string& name, const std::string& value) {
    // Only the first change records the old value. Setting an unset variable to "1" and then "2"
    // keeps nullopt, so TearDown unsets it.
    if (!saved_env_.count(name)) {
        const char* old = std::getenv(name.c_str());
        saved_env_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
}

void Scenario::unset_env(const std::string& name) {
    if (!saved_env_.count(name)) {
        const char* old = std::getenv(name.c_str());
        saved_env_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    unsetenv(name.c_str());
}

void Scenario::prepend_path(const std::string& directory) {
    const char* old = std::getenv("PATH");
    // An empty PATH gets no colon, since an empty entry would mean the current directory.
    set_env("PATH", old && *old ? directory + ":" + old : directory);
}

}  // namespace mrl::test
