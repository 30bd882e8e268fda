// The real program in a tmux pane gives the terminal back as it found it, however it ends: after
// SIGTERM, SIGHUP and SIGINT, after Ctrl-C, after F10 or a failed start, and around the F9
// shell. "As it found it": echo and line editing on, the cursor visible, the alternate screen
// left, no colour left over.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/processes.h"
#include "support/tmux_set_test.h"

namespace {

namespace fs = std::filesystem;
using mrl::test::Ending;
using mrl::test::process_gone;

const std::string kMarlet = mrl::test::built_program("marlet");
const std::string kSample = mrl::test::built_program("marlet-sample");
const char* const kAboutLine = "Free for every sysop to use";  // a line of the about box

class TerminalSafety : public mrl::test::TmuxSetTest {
protected:
    void SetUp() override {
        TmuxSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        int status = -1;
        std::string out = run_command({kSample, "--nodes", "300", (dir_ / "NODELIST.352").string()}, &status);
        ASSERT_EQ(status, 0) << out;
        index_nodelist((dir_ / "NODELIST.352").string());
    }

    // Starts marlet in the pane (its pid in a file, its exit status echoed when it ends) and
    // waits for the main screen.
    void start(TmuxSession& t, const std::string& env = "", bool alternate_screen = true) {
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
        if (alternate_screen) {
            EXPECT_EQ(t.format("#{alternate_on}"), "1") << "marlet does not use the alternate screen";
        }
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

    // Help, opened by the key just sent, shows and is closed again with Esc.
    static void close_help(TmuxSession& t) {
        ASSERT_TRUE(t.wait_for("[ PgDn / esc ]")) << t.screen();
        t.send_key("Escape");
        ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("[ PgDn / esc ]") == std::string::npos; }))
            << t.screen();
    }

    // echo and icanon are on: the shell reads lines as a terminal normally does.
    static void expect_line_modes(TmuxSession& t, const std::string& tag) {
        t.run("echo " + tag + "-modes: $(stty -a | tr -s ' ;' '\\n\\n' | grep -E '^-?(echo|icanon)$')");
        EXPECT_TRUE(t.wait_for(tag + "-modes: icanon echo")) << t.screen();
    }

    int pid_ = 0;
};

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
                                           Ending{SIGINT, "SIGINT"}, Ending{SIGQUIT, "SIGQUIT"},
                                           Ending{SIGUSR1, "SIGUSR1"}, Ending{SIGUSR2, "SIGUSR2"},
                                           Ending{SIGALRM, "SIGALRM"}, Ending{SIGXCPU, "SIGXCPU"},
                                           Ending{SIGXFSZ, "SIGXFSZ"}, Ending{SIGVTALRM, "SIGVTALRM"},
                                           Ending{SIGPROF, "SIGPROF"}, Ending{SIGIO, "SIGIO"},
                                           Ending{SIGPWR, "SIGPWR"}, Ending{SIGSTKFLT, "SIGSTKFLT"},
                                           Ending{SIGRTMIN, "SIGRTMIN"}, Ending{SIGRTMAX, "SIGRTMAX"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalSafety, SigpipeIsIgnored) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start(t);
    ASSERT_EQ(kill(pid_, SIGPIPE), 0);
    t.send_key("F1");  // still there, and still answering
    ASSERT_NO_FATAL_FAILURE(close_help(t));
    t.send_key("F10");
    expect_normal(t, 0);
}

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
    ASSERT_NO_FATAL_FAILURE(close_help(t));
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

// A stand-in interpreter that notes its process id and then becomes `program`.
std::string recording(const fs::path& dir, const std::string& program) {
    const fs::path script = dir / "recording-shell";
    std::ofstream(script) << "#!/bin/sh\necho $$ > '" << (dir / "child.pid").string() << "'\nexec " << program << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
}

// The process id a recording shell noted, once it has; 0 if it never did.
pid_t recorded_child(const fs::path& dir) {
    for (int i = 0; i < 1000; ++i) {
        pid_t pid = 0;
        std::ifstream(dir / "child.pid") >> pid;
        if (pid > 0) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

bool becomes_gone(pid_t pid) {
    for (int i = 0; i < 1000 && !process_gone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return process_gone(pid);
}

bool left_screen(TmuxSession& t) {
    return t.wait_until([](const std::string& s) { return s.find("[ Main Menu ]") == std::string::npos; });
}

TEST_F(TerminalSafety, SigtermDuringTheShellEndsMarletAndTheShell) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start(t, "COMSPEC='" + recording(dir_, "sleep 300") + "'");
    t.send_key("F9");
    const pid_t child = recorded_child(dir_);
    ASSERT_GT(child, 0);
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    expect_normal(t, 128 + SIGTERM);
    EXPECT_TRUE(becomes_gone(child)) << "the child outlived marlet";
}

TEST_F(TerminalSafety, HangUpWhileAChildRunsEndsBoth) {
    // marlet as the session leader, as under ssh -t host marlet; then the terminal goes away.
    pid_t child = 0;
    {
        TmuxSession t;
        ASSERT_TRUE(t.started());
        const std::string pidfile = (dir_ / "pid").string();
        t.run("clear; echo $$ > " + pidfile + "; PATH='" + (dir_ / "set").string() + "':$PATH COMSPEC='" +
              recording(dir_, "tail -f /dev/null") + "' exec '" + kMarlet + "'");
        ASSERT_TRUE(t.wait_for("[ Main Menu ]")) << t.screen();
        std::ifstream(pidfile) >> pid_;
        ASSERT_GT(pid_, 0);
        t.send_key("F2");
        t.send_key("F9");
        child = recorded_child(dir_);
        ASSERT_GT(child, 0);
    }  // the server and its terminal end here
    EXPECT_TRUE(becomes_gone(pid_)) << "marlet outlived its terminal";
    EXPECT_TRUE(becomes_gone(child)) << "the child outlived the terminal";
    if (!process_gone(child)) kill(child, SIGKILL);
    if (!process_gone(pid_)) kill(pid_, SIGKILL);
}

TEST_F(TerminalSafety, CtrlZWhileAChildRunsDrawsNothingOverIt) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start(t, "COMSPEC=/bin/cat");  // a program without job control of its own
    t.send_key("F9");
    ASSERT_TRUE(left_screen(t)) << t.screen();
    t.send_key("C-z");
    ASSERT_TRUE(t.wait_for("Stopped")) << t.screen();
    t.run("fg");
    t.run("typed-for-cat");
    // cat echoes the line: the terminal's echo and cat's copy.
    ASSERT_TRUE(t.wait_until([](const std::string& s) {
        std::size_t first = s.find("typed-for-cat");
        return first != std::string::npos && s.find("typed-for-cat", first + 1) != std::string::npos;
    })) << t.screen();
    EXPECT_EQ(t.screen().find("[ Main Menu ]"), std::string::npos) << "marlet drew over the running child";
    t.send_key("C-d");
    ASSERT_TRUE(t.wait_for("[ Main Menu ]")) << t.screen();
    t.send_key("F10");  // the shell went on with its line at the stop: no exit status shows
    ASSERT_TRUE(left_screen(t)) << t.screen();
    EXPECT_TRUE(becomes_gone(pid_));
}

TEST_F(TerminalSafety, ShellKilledOutrightGivesTheScreenBack) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    // bash takes the terminal for its own process group; killed, it cannot give it back.
    start(t, "COMSPEC='" + recording(dir_, "/bin/bash --norc --noprofile -i") + "'");
    t.send_key("F9");
    const pid_t child = recorded_child(dir_);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(left_screen(t)) << t.screen();
    t.run("echo bash-is-up");
    ASSERT_TRUE(t.wait_for("bash-is-up")) << t.screen();
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_TRUE(t.wait_for("[ Main Menu ]")) << "marlet did not take its screen back\n" << t.screen();
    t.send_key("F10");
    expect_normal(t, 0);
}

struct Term {
    const char* name;
};
void PrintTo(const Term& t, std::ostream* os) { *os << t.name; }

class ShellScreen : public TerminalSafety, public ::testing::WithParamInterface<Term> {};

// The interpreter starts on a cleared terminal, at its top line, whatever the terminal showed.
TEST_P(ShellScreen, StartsCleared) {
    TmuxSession t(GetParam().name);
    ASSERT_TRUE(t.started());
    const fs::path script = dir_ / "first-row-shell";
    std::ofstream(script) << "#!/bin/sh\necho first-row-of-the-shell\nread line\n";
    fs::permissions(script, fs::perms::owner_all);
    start(t, "COMSPEC='" + script.string() + "'", false);
    t.send_key("F9");
    ASSERT_TRUE(t.wait_for("first-row-of-the-shell")) << t.screen();
    const std::vector<std::string> rows = t.rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "first-row-of-the-shell") << t.screen();
    for (std::size_t r = 1; r < rows.size(); ++r)
        EXPECT_EQ(rows[r].find_first_not_of(' '), std::string::npos) << "row " << r << " not cleared\n" << t.screen();
    t.run("back");
    ASSERT_TRUE(t.wait_for("[ Main Menu ]")) << t.screen();
    t.send_key("F10");
    ASSERT_TRUE(t.wait_for("marlet-exit=0")) << t.screen();
}

INSTANTIATE_TEST_SUITE_P(Terminals, ShellScreen,
                         ::testing::Values(Term{"tmux-256color"}, Term{"linux"}, Term{"vt100"}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

class CtrlZ : public TerminalSafety, public ::testing::WithParamInterface<Term> {};

// Ctrl-Z at the list: the shell gets a normal terminal (no colour, the cursor shown, line
// editing), and fg brings back the very screen that was left, colours and all.
TEST_P(CtrlZ, StopsWithANormalTerminalAndFgRedrawsTheScreen) {
    const std::string term = GetParam().name;
    TmuxSession t(term);
    ASSERT_TRUE(t.started());
    start(t, "", term != "linux");
    const std::string first = t.screen();
    t.send_key("NPage");
    ASSERT_TRUE(t.wait_until([&](const std::string& s) { return s != first; })) << t.screen();
    // The clock ticks on meanwhile: the screen that comes back is the one left but for its time.
    auto without_clock = [](std::vector<std::string> rows) {
        static const std::regex time_of_day("[0-9]{2}:[0-9]{2}:[0-9]{2}");
        for (std::string& r : rows) r = std::regex_replace(r, time_of_day, "--:--:--");
        return rows;
    };
    const std::vector<std::string> left = without_clock(t.rows(true));
    t.send_key("C-z");
    ASSERT_TRUE(t.wait_for("Stopped")) << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "0");
    EXPECT_EQ(t.format("#{cursor_flag}"), "1") << "the cursor stays hidden";
    expect_line_modes(t, "stopped");
    t.run("clear; echo colours-while-stopped");
    ASSERT_TRUE(t.wait_for("colours-while-stopped")) << t.screen();
    for (const std::string& row : t.rows(true)) {
        if (row.find("colours-while-stopped") != std::string::npos) {
            EXPECT_EQ(row.find('\033'), std::string::npos) << "attributes left over: " << row;
        }
    }
    t.run("fg");
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return without_clock(t.rows(true)) == left; }))
        << "the screen did not come back as it was\n" << t.screen();
    t.send_key("F10");  // the shell went on with its line at the stop: no exit status shows
    ASSERT_TRUE(left_screen(t)) << t.screen();
    EXPECT_TRUE(becomes_gone(pid_));
}

INSTANTIATE_TEST_SUITE_P(Terminals, CtrlZ, ::testing::Values(Term{"tmux-256color"}, Term{"linux"}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
