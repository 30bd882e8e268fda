// The information windows and the status rows inside the whole program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "support/harness.h"
#include "tables/state.h"

namespace mrl::test {
namespace {

// A console that keeps every screen it is shown.
class Recorder : public ScriptedConsole {
public:
    std::vector<Screen> screens;
    void present(const Screen& s) override {
        ScriptedConsole::present(s);
        screens.push_back(s);
    }
};

std::string bytes(const Screen& s, int row, int col, int n) {
    return screen_row_bytes(s, row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n));
}

// The values a screen area took, in order, each change once.
std::vector<std::string> changes(const std::vector<Screen>& screens, int row, int col, int n) {
    std::vector<std::string> seen;
    for (const Screen& s : screens) {
        std::string now = bytes(s, row, col, n);
        if (seen.empty() || seen.back() != now) seen.push_back(now);
    }
    return seen;
}

std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// The node information window is open on this screen (its top left corner over the list).
bool shows_node_window(const Screen& s) { return s.at(4, 14).ch == 0xC9 && s.at(20, 65).ch == 0xBC; }
bool shows_entry_window(const Screen& s) { return s.at(7, 4).ch == 0xC9 && s.at(14, 73).ch == 0xBC; }

constexpr int ABOUT_BOX = 45;  // ticks after which the about box has closed by itself

class WindowsInProgram : public Scenario {
protected:
    // Three entries in index order (stored names Alpha Ann, Beta Bob, Gamma Cy).
    void write(std::uint8_t option_bits = qmfiles::OPTION_CLOCK) {
        text = qmfiles::crlf(
            "Zone,2,Zone_Two,Europe,Ann_Alpha,47-1,9600,CM,XA\n"
            "Host,211,Net_211,Oslo,Bob_Beta,47-2,2400\n"
            ",12,The_Big_Board,Oslo,Cy_Gamma,47-3,9600,MNP,V32B,U,ZZ\n");
        qmfiles::SetExtras extras;
        extras.option_bits = option_bits;
        write_set(text, extras);
    }
    RunResult run_recorded() { return run_program(rec); }

    std::string text;
    Recorder rec;
};

TEST_F(WindowsInProgram, StatusFollowsTheBarAtTheNextIdleMoment) {
    write();
    rec.idle(ABOUT_BOX).key(keys::Down).idle(5);
    EXPECT_TRUE(run_recorded().script_ended);
    EXPECT_EQ(line_count, 1);
    // Empty until the hook is installed, then the first entry, then the one Down went to.
    EXPECT_EQ(changes(rec.screens, 18, 0, 25),
              (std::vector<std::string>{std::string(25, ' '), " 2:2/0.0        Alpha Ann",
                                        " 2:211/0.0      Beta Bob "}));
    EXPECT_EQ(bytes(kit_screen(), 19, 0, 35), " Flags in Nodelist   Host System   ");
}

TEST_F(WindowsInProgram, ClockTicksEverySecondWhenQmSysTurnsItOn) {
    write();
    rec.set_time_of_day({9, 59, 58});
    rec.idle(ABOUT_BOX).idle(40);
    EXPECT_TRUE(run_recorded().script_ended);
    // 2.5 s of the about box (no hook yet), then 2.2 s of the main screen.
    EXPECT_EQ(changes(rec.screens, 19, 70, 8),
              (std::vector<std::string>{"        ", "10:00:00", "10:00:01", "10:00:02"}));
}

TEST_F(WindowsInProgram, ClockOffLeavesItsColumnsBlank) {
    write(0);
    rec.idle(ABOUT_BOX).idle(40);
    EXPECT_TRUE(run_recorded().script_ended);
    EXPECT_EQ(changes(rec.screens, 19, 70, 8), (std::vector<std::string>{"        "}));
    EXPECT_EQ(bytes(kit_screen(), 19, 0, 21), " Flags in Nodelist   ");
}

TEST_F(WindowsInProgram, EnterShowsTheNodeAndItsClosingKeyDoesNothingElse) {
    write();
    rec.idle(ABOUT_BOX).keys({keys::Down, keys::Down, keys::Enter});
    rec.idle(40);             // the window stays while no key comes
    rec.key(keys::Enter);     // closes it, and is not taken as a new Enter
    rec.idle(5);
    EXPECT_TRUE(run_recorded().script_ended);

    std::vector<Screen> open;
    for (const Screen& s : rec.screens)
        if (shows_node_window(s)) open.push_back(s);
    ASSERT_FALSE(open.empty());
    const Screen& w = open.back();
    const std::vector<std::string> rows = {
        "  Z:N/NODE.p - 2:211/12.0",   "  BBS Name   - The Big Board ", "  Origin     - Oslo ",
        "  Sysop      - Cy Gamma ",    "  Phone      - 47-3 ",          "  Baud       - 9600 ",
        "  Type       - Normal    ",   "",                              "             -  Flags  - ",
        "     MNP error correcting",   "     CCITT V32 9600 full duplex", "     User defined flags",
        " ",
    };
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(bytes(w, 5 + static_cast<int>(r), 15, 50), padded(rows[r], 50)) << "row " << r;
    // The clock stood still while the window was open.
    EXPECT_EQ(changes(open, 19, 70, 8).size(), 1u);

    EXPECT_FALSE(shows_node_window(kit_screen()));
    EXPECT_FALSE(shows_node_window(rec.screens.back()));
    EXPECT_EQ(line_count, 2);
}

TEST_F(WindowsInProgram, SpaceShowsTheEntryAsTheIndexHoldsIt) {
    write();
    rec.idle(ABOUT_BOX).keys({keys::Down, keys::Down, keys::Space}).idle(5).key(keys::Space).idle(5);
    EXPECT_TRUE(run_recorded().script_ended);
    std::vector<Screen> open;
    for (const Screen& s : rec.screens)
        if (shows_entry_window(s)) open.push_back(s);
    ASSERT_FALSE(open.empty());
    const Screen& w = open.back();
    const std::string ref = std::to_string(text.find("The_Big_Board"));
    EXPECT_EQ(bytes(w, 8, 5, 68), padded(" Name -  Gamma Cy                 Z:N/NODE.p - 2:211/12.0", 68));
    EXPECT_EQ(bytes(w, 9, 5, 68), padded(" Position in Nodelist " + ref, 68));
    EXPECT_EQ(bytes(w, 10, 5, 68), padded(" Backward page Refer  0", 68));  // page 1 of the index
    EXPECT_EQ(bytes(w, 11, 5, 68), padded(" Flags in Nodelist Normal     ", 68));
    EXPECT_FALSE(shows_entry_window(kit_screen()));
}

TEST_F(WindowsInProgram, APromptKeepsTheStatusBehindIt) {
    write();
    rec.idle(ABOUT_BOX).key(keys::F3).idle(40);  // the prompt waits through two seconds
    EXPECT_TRUE(run_recorded().script_ended);
    EXPECT_EQ(display_mode, DISPLAY_SEARCHING);
    const Screen& s = kit_screen();
    EXPECT_EQ(bytes(s, 19, 1, 33), "  Enter Net\\Node to search for : ");
    EXPECT_EQ(bytes(s, 19, 70, 8), std::string(8, ' '));  // no clock over the prompt
    EXPECT_EQ(s.at(18, 0).ch, 0xC9);                       // the prompt's border, not the status
}

}  // namespace
}  // namespace mrl::test
