// The scenario harness: a fresh directory per test holding a nodelist set, a scripted console,
// program state and window kit reset, and the whole program run in-process.
//
//   class MyTest : public mrl::test::Scenario {};
//   TEST_F(MyTest, Something) {
//       write_set(qmfiles::crlf(nodelist_text));  // a whole set in dir()/set, found along PATH
//       console.keys({keys::F10});
//       auto r = run();                  // mrl::marlet_main() on `console`
//       EXPECT_TRUE(r.ended);
//       EXPECT_EQ(r.status, 0);
//   }
//
// While a test runs, the current directory is its fresh directory (removed afterwards); every
// environment variable changed through set_env/unset_env (and PATH by write_set) is put back.
// A failed assertion shows the kit's whole screen (support/screen_dump.h).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kit.h"
#include "platform/scripted_console.h"
#include "platform/screen.h"
#include "support/program.h"
#include "support/screen_dump.h"
#include "support/shared_data.h"
#include "support/temp_dir.h"
#include "writers/qm_files.h"

namespace mrl::test {

// A row of the kit's composed screen (or of any Screen) as UTF-8 text, 80 characters.
std::string row_text(int row);
std::string row_text(const Screen& screen, int row);
// The attribute of a cell of the kit's composed screen.
std::uint8_t attr_at(int row, int col);
// True when some row of `screen` contains `text` (UTF-8).
bool screen_shows(const Screen& screen, std::string_view text);

class Scenario : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's own directory (also the current directory), and paths in it.
    const std::string& dir() const { return dir_; }
    std::string path(std::string_view relative) const;
    // Writes `bytes` to a file under dir() (missing directories are made); returns its path.
    std::string write_file(std::string_view relative, std::string_view bytes);
    std::string make_dir(std::string_view relative);

    // Environment changes undone at the end of the test.
    void set_env(const std::string& name, const std::string& value);
    void unset_env(const std::string& name);
    // Puts `directory` first on PATH.
    void prepend_path(const std::string& directory);

    // Writes a whole set from raw nodelist bytes (and `extras`) into dir()/`sub` with the
    // shared writers, and puts that directory first on PATH so that its QM.SYS is found.
    // Returns the directory; fails the test when the set cannot be written.
    std::string write_set(std::string_view nodelist, const qmfiles::SetExtras& extras = {},
                          std::string_view sub = "set", qmfiles::SetSummary* summary = nullptr);

    // Runs the program on `console`.
    RunResult run() { return run_program(console); }

    ScriptedConsole console;

private:
    ScreenOnFailure show_screen_{[] { return screen_dump(kit_screen()); }};
    std::string dir_;
    std::string old_cwd_;
    std::map<std::string, std::optional<std::string>> saved_env_;
};

}  // namespace mrl::test
