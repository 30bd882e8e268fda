// The built marlet under the terminal types a sysop meets beyond xterm and tmux: the Linux
// console (linux) and the vt100 family have no alternate screen, so every way out must leave a
// clear screen with the shell on its bottom line; the keypad in application mode is the keypad
// whatever the description calls its keys; a stale LINES does not size the screen; and a paste
// of 200,000 Esc bytes is a run of Esc keys.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"
#include "writers/qm_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kMarlet = MARLET_BINARY_DIR "/marlet";

// 64 nodes: four windows of 16, each row its own.
std::string nodelist() {
    std::string text = "Zone,2,Zone_Two,Europe,Ann_Alpha,47-1,9600,CM,XA\n";
    for (int n = 1; n < 64; ++n)
        text += "," + std::to_string(n) + ",Board_" + std::to_string(n) + ",Town,Sysop_" + std::to_string(100 + n) +
                ",47-" + std::to_string(n) + ",9600,CM\n";
    return qmfiles::crlf(text);
}

class TerminalTypes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed; the terminal journeys need it";
        ASSERT_TRUE(fs::exists(kMarlet)) << kMarlet;
        dir_ = mrl::test::make_temp_dir("marlet-terms");
        ASSERT_FALSE(dir_.empty());
        std::string error;
        ASSERT_TRUE(qmfiles::write_set_from_text(dir_ + "/set", nodelist(), {}, nullptr, &error)) << error;
        fs::create_directories(dir_ + "/nowhere");
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    void launch(TmuxSession& t, const std::string& env = "", const std::string& set = "set") {
        t.run("clear; cd '" + dir_ + "'; PATH='" + dir_ + "/" + set + "':\"$PATH\" " + env + " '" + kMarlet +
              "'; echo marlet-exit=$?");
    }

    // Past the about box (closed by a key that does nothing else) to the main screen.
    static void to_main_screen(TmuxSession& t) {
        ASSERT_TRUE(t.wait_for("Marlet Nodelist Browser")) << t.screen();
        t.send_key("NPage");
        ASSERT_TRUE(t.wait_until([](const std::string& s) {
            return s.find("Marlet Nodelist Browser") == std::string::npos && s.find(" Byte Offset ") != std::string::npos;
        })) << t.screen();
    }

    // The list window's sixteen rows.
    static std::string list_rows(TmuxSession& t) {
        std::vector<std::string> rows = t.rows();
        std::string s;
        for (int r = 1; r <= 16 && r < static_cast<int>(rows.size()); ++r) s += rows[r] + "\n";
        return s;
    }

    static bool still_running(TmuxSession& t) {
        std::string s = t.screen();
        return s.find("marlet-exit=") == std::string::npos && s.find("[ Main Menu ]") != std::string::npos;
    }

    static int marlet_pid(TmuxSession& t) {
        int status = -1;
        std::string out = run_command({"pgrep", "-P", t.format("#{pane_pid}"), "-x", "marlet"}, &status);
        return std::atoi(out.c_str());
    }

    std::string dir_;
};

// --- no alternate screen: a clear screen and the shell on the bottom line, every way out ---

struct WayOut {
    const char* term;
    const char* name;
    int status;
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.term << " " << w.name; }

class NoAlternateScreen : public TerminalTypes, public ::testing::WithParamInterface<WayOut> {};

TEST_P(NoAlternateScreen, EveryWayOutLeavesAClearScreen) {
    const WayOut& w = GetParam();
    const std::string way = w.name;
    TmuxSession t(w.term);
    ASSERT_TRUE(t.started());
    if (way == "failed_start") {
        launch(t, "", "nowhere");
        ASSERT_TRUE(t.wait_for("Couldn't find QM.SYS on the path")) << t.screen();
        t.send_key("Enter");
    } else {
        launch(t);
        ASSERT_NO_FATAL_FAILURE(to_main_screen(t));
        if (way == "SIGTERM") {
            int pid = marlet_pid(t);
            ASSERT_GT(pid, 0);
            ASSERT_EQ(kill(pid, SIGTERM), 0);
        } else {
            t.send_key(way == "F10" ? "F10" : way == "x" ? "x" : "M-x");
        }
    }
    const std::string ended = "marlet-exit=" + std::to_string(w.status);
    ASSERT_TRUE(t.wait_for(ended)) << t.screen();
    std::vector<std::string> rows = t.rows();
    ASSERT_GE(rows.size(), 25u);
    // The shell went on from the bottom line: its line scrolled up by one, the prompt below it.
    EXPECT_EQ(rows[23], ended) << t.screen();
    EXPECT_EQ(rows[24], "e2e$") << t.screen();
    for (int r = 0; r < 23; ++r) EXPECT_EQ(rows[r], "") << "row " << r << " kept the program's screen\n" << t.screen();
}

std::vector<WayOut> ways_out() {
    std::vector<WayOut> w;
    for (const char* term : {"linux", "vt100"}) {
        w.push_back({term, "F10", 0});
        w.push_back({term, "x", 0});
        w.push_back({term, "Alt_X", 0});
        w.push_back({term, "failed_start", 1});
        w.push_back({term, "SIGTERM", 128 + SIGTERM});
    }
    return w;
}

INSTANTIATE_TEST_SUITE_P(Terminals, NoAlternateScreen, ::testing::ValuesIn(ways_out()),
                         [](const auto& info) { return std::string(info.param.term) + "_" + info.param.name; });

// --- the keypad ---

class Keypad : public TerminalTypes, public ::testing::WithParamInterface<const char*> {};

// vt100 calls ESC O x "F10" and ESC O w "F9"; they are keypad 8 and 7, so they move and type
// digits. The Linux console's keypad sends digits, which the lists ignore.
TEST_P(Keypad, KeypadKeysMoveAndTypeDigits) {
    const std::string term = GetParam();
    const bool application = term == "vt100";
    TmuxSession t(term);
    ASSERT_TRUE(t.started());
    launch(t);
    ASSERT_NO_FATAL_FAILURE(to_main_screen(t));
    const std::string first = list_rows(t);
    if (application) {
        t.send_key("KP3");
        ASSERT_TRUE(t.wait_until([&](const std::string&) { return list_rows(t) != first; })) << "keypad 3 did not page\n"
                                                                                           << t.screen();
        const std::string second = list_rows(t);
        t.send_key("KP9");
        EXPECT_TRUE(t.wait_until([&](const std::string&) { return list_rows(t) == first; })) << "keypad 9\n" << t.screen();
        t.send_key("NPage");
        EXPECT_TRUE(t.wait_until([&](const std::string&) { return list_rows(t) == second; })) << "keypad 3 was not PgDn\n"
                                                                                            << t.screen();
        t.send_key("KP7");
        EXPECT_TRUE(t.wait_until([&](const std::string&) { return list_rows(t) == first; })) << "keypad 7\n" << t.screen();
        t.send_key("KP2");
        EXPECT_TRUE(t.wait_until([&](const std::string&) { return list_bar_row(t) == 1; })) << "keypad 2\n" << t.screen();
        t.send_key("KP8");
        EXPECT_TRUE(t.wait_until([&](const std::string&) { return list_bar_row(t) == 0; })) << "keypad 8\n" << t.screen();
    }
    // None of them ends the program, runs the shell or opens a prompt.
    for (const char* k : {"KP8", "KP7", "KP4", "KP5", "KP6", "KP0", "KP.", "KP1", "KP2"}) t.send_key(k);
    t.send_key("F3");
    ASSERT_TRUE(t.wait_for("Enter Net\\Node to search for :")) << t.screen();
    t.send_keys({"KP2", "KP5", "KP0", "KP/", "KP1"});
    EXPECT_TRUE(t.wait_for("Enter Net\\Node to search for : 250/1")) << t.screen();
    t.send_key("Escape");
    EXPECT_TRUE(t.wait_until([](const std::string& s) { return s.find("Enter Net\\Node") == std::string::npos; }))
        << t.screen();
    EXPECT_TRUE(still_running(t)) << t.screen();
    t.send_key("F10");
    EXPECT_TRUE(t.wait_for("marlet-exit=0")) << t.screen();
}

INSTANTIATE_TEST_SUITE_P(Terminals, Keypad, ::testing::Values("vt100", "linux", "tmux-256color"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n == "tmux-256color" ? std::string("tmux_256color") : n;
                         });

// --- the size, the Esc burst ---

TEST_F(TerminalTypes, StaleLinesDoesNotSizeTheScreen) {
    TmuxSession t("tmux-256color", 80, 25);
    ASSERT_TRUE(t.started());
    launch(t, "LINES=24 COLUMNS=80");
    ASSERT_NO_FATAL_FAILURE(to_main_screen(t));
    EXPECT_EQ(t.screen().find("Marlet needs a terminal"), std::string::npos) << t.screen();
    std::vector<std::string> rows = t.rows();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[24].rfind("╙", 0), 0u) << "the menu's bottom border is not on the last row\n" << t.screen();
    t.send_key("F10");
    EXPECT_TRUE(t.wait_for("marlet-exit=0")) << t.screen();
}

TEST_F(TerminalTypes, APasteOf200000EscBytesIsARunOfEscKeys) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    launch(t);
    ASSERT_NO_FATAL_FAILURE(to_main_screen(t));
    t.paste(std::string(200000, '\033'));
    t.send_key("F10");
    EXPECT_TRUE(t.wait_for("marlet-exit=", 30000)) << t.screen();
    EXPECT_NE(t.screen().find("marlet-exit=0"), std::string::npos) << t.screen();
}

}  // namespace
