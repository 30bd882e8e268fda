// The real program in a real terminal (a tmux pane) on the zone 2 nodelist of May 2014, indexed
// by marlet-mkindex: F7 on a sysop with two nodes, the pause over the results, the bar on the
// first hit, then grey + and grey - between the two.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tmux_set_test.h"

namespace {

namespace fs = std::filesystem;


// The list row (0-15) whose text holds `text`, or -1.
int list_row_with(TmuxSession& t, const std::string& text) {
    std::vector<std::string> rows = t.rows();
    for (int r = 0; r < 16 && r + 1 < static_cast<int>(rows.size()); ++r)
        if (rows[r + 1].find(text) != std::string::npos) return r;
    return -1;
}


class SearchE2E : public mrl::test::TmuxSetTest {
protected:
    void SetUp() override {
        TmuxSetTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) index_real_nodelist("NODELIST.122");
    }
};

TEST_F(SearchE2E, SysopSearchThenGreyKeys) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start_marlet(t));

    t.send_key("F7");
    ASSERT_TRUE(t.wait_for(" Enter Name to search for : ")) << t.screen();
    t.run("christer jonson");  // typed, then Enter

    // Both of his nodes listed, and the pause waiting for a key.
    ASSERT_TRUE(t.wait_for(" Press any key to continue.....")) << t.screen();
    const std::string screen = t.screen();
    EXPECT_NE(screen.find(" Press any key to Stop Search....."), std::string::npos) << screen;
    EXPECT_NE(screen.find("║ 2:201/0.0    Christer Jonso Capital Net        Haninge   46-8-53043088  9600 ║"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("║ 2:201/111.0  Christer Jonso Capital City       Haninge   46-8-53043088  9600 ║"),
              std::string::npos)
        << screen;

    // Past the pause: the list at the first hit, the bar on it.
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("Press any key") == std::string::npos; }))
        << t.screen();
    const int first = list_row_with(t, " 2:201/0.0 ");
    ASSERT_GE(first, 0) << t.screen();
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return list_bar_row(t) == first; })) << t.screen_with_escapes();

    // Grey + to the second, grey - back to the first.
    t.send_key("+");
    EXPECT_TRUE(t.wait_until([&](const std::string&) {
        const int second = list_row_with(t, " 2:201/111.0 ");
        return second >= 0 && list_bar_row(t) == second;
    })) << t.screen_with_escapes();
    t.send_key("-");
    EXPECT_TRUE(t.wait_until([&](const std::string&) {
        const int again = list_row_with(t, " 2:201/0.0 ");
        return again >= 0 && list_bar_row(t) == again;
    })) << t.screen_with_escapes();

    t.send_key("x");
    EXPECT_TRUE(t.wait_for("marlet-exit=0")) << t.screen();
}

}  // namespace
