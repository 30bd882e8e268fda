// The real program in a real terminal (a tmux pane): the clock in the status rows ticks while
// the main screen waits for a key, and stands still under the node information window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/tmux_set_test.h"

namespace {

namespace fs = std::filesystem;


class ClockE2E : public mrl::test::TmuxSetTest {
protected:
    void SetUp() override {
        TmuxSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        write_set("Zone,2,Zone_Two,Europe,Ann_Alpha,47-1,9600,CM,XA\n"
                  ",12,The_Big_Board,Oslo,Cy_Gamma,47-3,9600,V32B\n");
    }

    // The status row's clock columns, "" while the pane has no such row.
    static std::string clock_of(TmuxSession& t) {
        std::vector<std::string> rows = t.rows();
        if (rows.size() < 20) return {};
        // Columns are characters; a window over the row brings multi-byte box characters.
        std::string clock;
        int col = -1;
        for (unsigned char c : rows[19]) {
            if ((c & 0xC0) != 0x80) ++col;
            if (col >= 70 && col < 78) clock += static_cast<char>(c);
        }
        return clock;
    }

};

TEST_F(ClockE2E, ClockTicksAtTheMainScreenAndStandsStillUnderTheNodeWindow) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    run_marlet(t);
    const std::regex hhmmss("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
    ASSERT_TRUE(t.wait_until([&](const std::string&) { return std::regex_match(clock_of(t), hhmmss); }))
        << t.screen();
    EXPECT_NE(t.screen().find(" Flags in Nodelist   Zone Coord"), std::string::npos) << t.screen();

    // With no key pressed the clock moves on by itself.
    const std::string first = clock_of(t);
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return clock_of(t) != first; }, 5000))
        << "the clock stayed at " << first;
    EXPECT_TRUE(std::regex_match(clock_of(t), hhmmss)) << clock_of(t);

    // Enter: the window is up, and once it is the clock no longer moves; a key closes it.
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for("Z:N/NODE.p - 2:2/0.0")) << t.screen();
    ASSERT_TRUE(t.wait_for("Crash Mail Ok")) << t.screen();
    const std::string held = clock_of(t);
    // Long enough for the clock to have moved twice had the hook run.
    EXPECT_FALSE(t.wait_until([&](const std::string&) { return clock_of(t) != held; }, 2500))
        << "the clock moved to " << clock_of(t) << " under the window";
    t.send_key("Space");
    EXPECT_TRUE(t.wait_until([](const std::string& s) { return s.find("Z:N/NODE.p") == std::string::npos; }))
        << t.screen();
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return clock_of(t) != held; }, 5000));

    t.send_key("F10");
    EXPECT_TRUE(t.wait_for("marlet-exit=0")) << t.screen();
}

}  // namespace
