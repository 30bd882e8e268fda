// The about box: its place, its lines, and how it goes away (timer ticks are virtual).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loop/loop_fixture.h"
#include "startup/about.h"

namespace mrl::test {
namespace {

class AboutBoxTest : public MainScreen {
protected:
    void SetUp() override {
        MainScreen::SetUp();
        opening(version, banner, qm_colors);
        wprints(6, 10, colour(LIST_TEXT), "a list line under the box");
        under = kit_screen();
    }
    // True when the box ran to its end; false when it was still waiting as the script ran out.
    bool show() {
        try {
            do_copyright(qm_colors);
        } catch (const ScriptEnded&) {
            return false;
        }
        return true;
    }
    bool box_up() const { return bytes(7, 20, 1) == "\xC9" && bytes(14, 63, 1) == "\xBC"; }

    Screen under;
};

TEST_F(AboutBoxTest, SixCentredLinesInABoxWithAShadow) {
    ASSERT_FALSE(show());
    ASSERT_TRUE(box_up());
    EXPECT_EQ(attr_at(7, 20), colour(POPUP_FRAME));
    EXPECT_EQ(attr_at(14, 40), colour(POPUP_FRAME));
    for (int row = 8; row <= 13; ++row) {
        EXPECT_TRUE(attrs_are(row, 21, 42, colour(POPUP_INSIDE))) << "row " << row;
        const std::string inside = bytes(row, 21, 42);
        const auto first = inside.find_first_not_of(' ');
        ASSERT_NE(first, std::string::npos) << "row " << row << " is empty";
        const auto len = inside.find_last_not_of(' ') + 1 - first;
        EXPECT_EQ(first, 21 - len / 2) << "row " << row << " is not centred";
    }
    const std::string built = std::string("Built ") + build_date;
    EXPECT_EQ(bytes(13, 21 + 21 - static_cast<int>(built.size()) / 2, static_cast<int>(built.size())), built);

    // The shadow: two columns to the right, one row below, in black on black.
    for (int row = 8; row <= 15; ++row) EXPECT_TRUE(attrs_are(row, 64, 2, 0x00)) << "row " << row;
    EXPECT_TRUE(attrs_are(15, 22, 44, 0x00));
    EXPECT_NE(attr_at(15, 21), 0x00);
}

TEST_F(AboutBoxTest, ClosesByItselfAfterFortyFiveTicks) {
    console.idle(44);
    EXPECT_FALSE(show());
    EXPECT_TRUE(box_up());

    TearDown();
    SetUp();
    console.idle(45);
    EXPECT_TRUE(show());
    EXPECT_EQ(kit_screen().cells, under.cells);
}

TEST_F(AboutBoxTest, AKeyClosesItAndGoesNoFurther) {
    console.idle(10).key(keys::Down);
    EXPECT_TRUE(show());
    EXPECT_EQ(kit_screen().cells, under.cells);
    EXPECT_FALSE(kbhit());
    EXPECT_TRUE(console.script_done());
}

TEST_F(AboutBoxTest, KeysTypedBeforeItAppearedDoNotCloseIt) {
    console.typeahead(keys::Down).typeahead(keys::Enter).idle(44);
    EXPECT_FALSE(show());
    EXPECT_TRUE(box_up());

    TearDown();
    SetUp();
    console.typeahead(keys::Down).idle(45);
    EXPECT_TRUE(show());
    EXPECT_FALSE(kbhit());  // the early key was dropped, not kept for the loop
}

}  // namespace
}  // namespace mrl::test
