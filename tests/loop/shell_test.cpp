// The DOS shell of F9: the terminal handed to the command interpreter and the screen put back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "loop/loop_fixture.h"

namespace mrl::test {
namespace {

namespace fs = std::filesystem;

class ShellTest : public MainScreen {
protected:
    void SetUp() override {
        MainScreen::SetUp();
        const std::string made = mrl::test::make_temp_dir("marlet-shell");
        ASSERT_FALSE(made.empty());
        dir = made;
        ran = dir / "ran";
        // A command interpreter that only notes that it ran.
        const fs::path script = dir / "recording-shell";
        std::ofstream(script) << "#!/bin/sh\necho ran > '" << ran.string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        comspec = script.string();
        opening(version, banner, qm_colors);
        wprints(3, 0, colour(LIST_TEXT), "something on the list");
        hidecur();
        before = kit_screen();
    }
    void TearDown() override {
        MainScreen::TearDown();
        fs::remove_all(dir);
    }

    fs::path dir, ran;
    Screen before;
};

TEST_F(ShellTest, RunsTheInterpreterAndPutsTheScreenBack) {
    dos_shell();
    EXPECT_TRUE(fs::exists(ran));
    EXPECT_EQ(console.suspends, 1);
    EXPECT_EQ(console.resumes, 1);
    EXPECT_EQ(kit_screen().cells, before.cells);
    EXPECT_FALSE(kit_screen().cursor_visible);
    EXPECT_EQ(whandle(), MAIN);
    EXPECT_FALSE(sbuf);  // the copy was released
}

TEST_F(ShellTest, F9FromTheLoop) {
    console.idle(45).key(keys::F9).key(keys::Down);
    EXPECT_EQ(run_loop(), LoopEnd::Script);
    EXPECT_TRUE(fs::exists(ran));
    EXPECT_EQ(line_count, 1);  // the loop goes on after the shell
}

TEST_F(ShellTest, WithoutAnInterpreterTheScreenComesStraightBack) {
    comspec.clear();
    dos_shell();
    EXPECT_EQ(console.suspends, 0);
    EXPECT_EQ(kit_screen().cells, before.cells);
    EXPECT_FALSE(kit_screen().cursor_visible);
}

TEST_F(ShellTest, TheInterpreterIsACommandLine) {
    // As on DOS, COMSPEC may carry arguments: the text is a command line.
    const fs::path args = dir / "args-shell";
    std::ofstream(args) << "#!/bin/sh\necho \"$#:$1:$2\" > '" << ran.string() << "'\n";
    fs::permissions(args, fs::perms::owner_all);
    comspec = args.string() + " --norc 'two words'";
    dos_shell();
    std::ifstream in(ran);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "2:--norc:two words");
    EXPECT_EQ(kit_screen().cells, before.cells);
}

TEST_F(ShellTest, AnInterpreterThatCannotStartIsShown) {
    comspec = (dir / "no-such-shell").string() + " --norc";
    console.key(keys::Esc);
    dos_shell();
    EXPECT_EQ(console.suspends, 0) << "the terminal was handed over to nothing";
    EXPECT_EQ(console.beeps, 1);
    EXPECT_EQ(kit_screen().cells, before.cells) << "the screen did not come back";

    // The box names what could not start, cut to fit the screen.
    TearDown();
    SetUp();
    comspec = "no-such-shell --norc";  // on no directory of PATH
    EXPECT_THROW(dos_shell(), ScriptEnded);
    EXPECT_TRUE(screen_shows_bytes(" Cannot start the command interpreter: " + comspec + " ")) << comspec;
    TearDown();
    SetUp();
    comspec = "/" + std::string(120, 'x') + "/sh";
    EXPECT_THROW(dos_shell(), ScriptEnded);
    EXPECT_TRUE(screen_shows_bytes(" Cannot start the command interpreter: /" + std::string(32, 'x') + "... "));  // the widest box
}

TEST_F(ShellTest, NoMemoryForTheScreenCopyMeansNoShell) {
    kit_fail_next_ssave();
    EXPECT_THROW(dos_shell(), ScriptEnded);  // the error box waits for a key
    EXPECT_TRUE(screen_shows_bytes(" Not enough memory to save screen to "));
    EXPECT_EQ(console.beeps, 1);

    TearDown();
    SetUp();
    kit_fail_next_ssave();
    console.key(keys::Esc);
    dos_shell();
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_EQ(console.suspends, 0);
    EXPECT_EQ(kit_screen().cells, before.cells);
}

}  // namespace
}  // namespace mrl::test
