// The real program in a tmux pane gives the terminal back as it found it, however it ends: after
// SIGTERM, SIGHUP and SIGINT, after Ctrl-C, after F10 or a failed start, and around the F9
// shell. "As it found it": echo and line editing on, the cursor visible, the alternate screen
// left, no colour left over.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const std::string kMarlet = MARLET_BINARY_DIR "/marlet";
const std::string kMkindex = MARLET_BINARY_DIR "/marlet-mkindex";
const std::string kSample = MARLET_BINARY_DIR "/marlet-sample";
const char* const kAboutLine = "Free for every sysop to use";  // a line of the about box

class TerminalSafety : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
        ASSERT_TRUE(fs::exists(kMarlet)) << kMarlet;
        const std::string made = mrl::test::make_temp_dir("marlet-safety");
        ASSERT_FALSE(made.empty());
        dir_ = made;
        int status = -1;
        std::string out = run_command({kSample, "--nodes", "300", (dir_ / "NODELIST.352").string()}, &status);
        ASSERT_EQ(status, 0) << out;
        out = run_command({kMkindex, (dir_ / "NODELIST.352").string(), (dir_ / "set").string()}, &status);
        ASSERT_EQ(status, 0) << out;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Starts marlet in the pane (its pid in a file, its exit status echoed when it ends) and
    // waits for the main screen.
    void start(TmuxSession& t, const std::string& env = "") {
        const std::string pidfile = (dir_ / "pid").string();
        t.run("clear; PATH='" + (dir_ / "set").string() + "':$PATH " + env + " sh -c 'echo $$ > " + pidfile +
              "; exec \"" + kMarlet + "\"'; echo marlet-exit=$?");
        ASSERT_TRUE(t.wait_for("[ Main Menu ]")) << t.screen();
        // Past the about box: a key that does nothing else closes it.
        ASSERT_TRUE(t.wait_for(kAboutLine)) << t.screen();
        t.send_key("F2");
        ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find(kAboutLine) == std::string::npos; }))
            << t.screen();
        std::ifstream in(pidfile);
        in >> pid_;
        ASSERT_GT(pid_, 0);
        EXPECT_EQ(t.format("#{alternate_on}"), "1") << "marlet does not use the alternate screen";
    }

    // The terminal is as the shell had it, once marlet has ended with `status`.
    static void expect_normal(TmuxSession& t, int status) {
        ASSERT_TRUE(t.wait_for("marlet-exit=" + std::to_string(status))) << t.screen();
        EXPECT_EQ(t.format("#{alternate_on}"), "0") << "still on the alternate screen";
        EXPECT_EQ(t.format("#{cursor_flag}"), "1") << "the cursor stays hidden";
        expect_line_modes(t, "after");
        t.run("clear; echo colours-after-marlet");
        ASSERT_TRUE(t.wait_for("colours-after-marlet")) << t.screen();
        for (const std::string& row : t.rows(true)) {
            if (row.find("colours-after-marlet") != std::string::npos) {
                EXPECT_EQ(row.find('\033'), std::string::npos) << "attributes left over: " << row;
            }
        }
    }

    // echo and icanon are on: the shell reads lines as a terminal normally does.
    static void expect_line_modes(TmuxSession& t, const std::string& tag) {
        t.run("echo " + tag + "-modes: $(stty -a | tr -s ' ;' '\\n\\n' | grep -E '^-?(echo|icanon)$')");
        EXPECT_TRUE(t.wait_for(tag + "-modes: icanon echo")) << t.screen();
    }

    fs::path dir_;
    int pid_ = 0;
};

struct Ending {
    int signal;
    const char* name;
};
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class SignalEndings : public TerminalSafety, public ::testing::WithParamInterface<Ending> {};

TEST_P(SignalEndings, TerminalIsNormalAgain) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start(t);
    // A redrawn list first; the key must be taken before the signal, or its bytes would reach
    // the shell afterwards.
    const std::string first = t.screen();
    t.send_key("NPage");
    ASSERT_TRUE(t.wait_until([&](const std::string& s) { return s != first; })) << t.screen();
    ASSERT_EQ(kill(pid_, GetParam().signal), 0);
    expect_normal(t, 128 + GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndings,
                         ::testing::Values(Ending{SIGTERM, "SIGTERM"}, Ending{SIGHUP, "SIGHUP"},
                                           Ending{SIGINT, "SIGINT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalSafety, CtrlCInAPromptEndsLikeSigint) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start(t);
    t.send_key("F7");
    ASSERT_TRUE(t.wait_for("Enter Name to search for")) << t.screen();
    t.send_key("C-c");
    expect_normal(t, 128 + SIGINT);
}

TEST_F(TerminalSafety, F10LeavesANormalTerminal) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start(t);
    t.send_keys({"End", "F1"});  // help open over the list, then closed
    ASSERT_TRUE(t.wait_for("[ PgDn / esc ]")) << t.screen();
    t.send_key("Escape");
    ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("[ PgDn / esc ]") == std::string::npos; }))
        << t.screen();
    t.send_key("F10");
    expect_normal(t, 0);
}

TEST_F(TerminalSafety, FailedStartLeavesANormalTerminal) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    fs::remove(dir_ / "set" / "USERLIST.QMX");
    t.run("clear; PATH='" + (dir_ / "set").string() + "':$PATH '" + kMarlet + "'; echo marlet-exit=$?");
    ASSERT_TRUE(t.wait_for("Couldn't Open Nodelist index file")) << t.screen();
    t.send_key("Enter");
    expect_normal(t, 1);
}

TEST_F(TerminalSafety, ShellGetsANormalTerminalAndMarletComesBack) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start(t, "COMSPEC=/bin/sh");
    t.send_key("F9");
    ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("[ Main Menu ]") == std::string::npos; }))
        << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "0") << "the shell runs on the alternate screen";
    EXPECT_EQ(t.format("#{cursor_flag}"), "1") << "the shell gets no cursor";
    expect_line_modes(t, "in-shell");
    t.run("exit");
    ASSERT_TRUE(t.wait_for("[ Main Menu ]")) << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "1");
    EXPECT_EQ(t.screen().find("in-shell-modes"), std::string::npos) << "the screen was not put back whole";
    t.send_key("F10");
    expect_normal(t, 0);
}

TEST_F(TerminalSafety, SigtermDuringTheShellEndsMarletWhenTheShellEnds) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start(t, "COMSPEC=/bin/sh");
    t.send_key("F9");
    ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("[ Main Menu ]") == std::string::npos; }))
        << t.screen();
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    expect_line_modes(t, "shell-after-sigterm");  // the shell is not disturbed
    t.run("exit");
    expect_normal(t, 128 + SIGTERM);
}

}  // namespace
