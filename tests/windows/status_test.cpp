// The status rows under the list and the clock, kept by the keyboard idle hook.
#include <string>
#include <vector>

#include "tables/texts.h"
#include "windows/index_entry_window.h"
#include "windows/status.h"
#include "windows_fixture.h"

namespace {

using namespace windows_test;

constexpr int ROW0 = 18, ROW1 = 19;  // status rows on the screen
constexpr int CLOCK_COL = 70;

class StatusTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        open_main_screen();
    }
    // The windows the status hook works with, where and in the order the main screen opens them.
    static void open_main_screen() {
        mrl::USER = wopen(18, 0, 20, 79, BORDER_DOUBLE, colour(mrl::POPUP_FRAME), colour(mrl::POPUP_INSIDE));
        mrl::STATUS = wopen(18, 0, 20, 79, BORDER_NONE, colour(mrl::HIDDEN_BORDER), colour(mrl::LIST_TEXT));
        mrl::MAIN = wopen(0, 0, 17, 79, BORDER_DOUBLE, colour(mrl::FRAME), colour(mrl::LIST_TEXT));
    }
    static std::string row0() { return text(ROW0, 0, 80); }
    static std::string row1() { return text(ROW1, 0, 80); }
    static std::string clock_text() { return text(ROW1, CLOCK_COL, 8); }
};

TEST_F(StatusTest, RowsDescribeTheEntryInTheirFieldsAndColours) {
    put_slot(0, {12345, "JOHN SMITH", 1, 106, 1234, 0, 0});
    mrl::clock = 0;
    mrl::clock_entry();
    EXPECT_EQ(row0(), padded(" 1:106/1234.0   JOHN SMITH                Byte Offset       12345       ", 80));
    EXPECT_EQ(row1(), padded(" Flags in Nodelist   Normal        ", 80));
    const Screen& s = kit_screen();
    for (int c = 0; c < 80; ++c) EXPECT_EQ(s.at(ROW0, c).attr, colour(mrl::LIST_TEXT)) << "row 0 column " << c;
    for (int c = 0; c < 80; ++c)
        EXPECT_EQ(s.at(ROW1, c).attr, c >= 21 && c <= 34 ? colour(mrl::LIST_BAR) : colour(mrl::LIST_TEXT)) << "row 1 column " << c;
    // The hook leaves the list window active and in front of nothing it should cover.
    EXPECT_EQ(whandle(), mrl::MAIN);
}

TEST_F(StatusTest, FieldWidthsAndTheLongAddressRule) {
    struct Case {
        const char* what;
        Slot slot;
        std::string row0, row1;
    };
    const Case cases[] = {
        {"largest numbers", {4294967295u, "ABCDEFGHIJKLMNO", 65535, 65535, 65535, 65535, 9},
         // the address text is 25 columns; the sysop field covers it from column 15 on
         " 65535:65535/65 ABCDEFGHIJKLMNO           Byte Offset  4294967295       ",
         " Flags in Nodelist   Point          "},
        {"all zero", {}, " 0:0/0.0                                  Byte Offset           0       ",
         " Flags in Nodelist   Normal        "},
        {"14-character type", {99, "A", 2, 3, 4, 5, 8}, " 2:3/4.5        A                         Byte Offset          99       ",
         " Flags in Nodelist   Contact Author  "},
        {"unknown type", {1, "B", 1, 1, 1, 1, 200}, " 1:1/1.1        B                         Byte Offset           1       ",
         " Flags in Nodelist   Unknown       "},
    };
    for (const Case& c : cases) {
        put_slot(0, c.slot);
        wactiv(mrl::STATUS);
        wgotoxy(0, 0);
        mrl::display_status(0, 0, mrl::qm_colors);
        EXPECT_EQ(row0(), padded(c.row0, 80)) << c.what;
        // Row 1 keeps whatever a longer type name left past its field; compare the written part.
        EXPECT_EQ(row1().substr(0, c.row1.size()), c.row1) << c.what;
    }
}

TEST_F(StatusTest, ContactAuthorTakesFourteenColumnsEndingInColumn36) {
    put_slot(0, {1, "A", 1, 1, 1, 0, 8});
    mrl::clock_entry();
    EXPECT_EQ(text(ROW1, 21, 16), "Contact Author  ");
    const Screen& s = kit_screen();
    for (int c = 21; c <= 36; ++c) EXPECT_EQ(s.at(ROW1, c).attr, colour(mrl::LIST_BAR)) << "column " << c;
    EXPECT_EQ(s.at(ROW1, 37).attr, colour(mrl::LIST_TEXT));
}

TEST_F(StatusTest, FollowsTheBarAtTheNextIdleMoment) {
    put_slot(0, {10, "FIRST", 1, 106, 1234, 0, 0});
    put_slot(1, {20, "SECOND", 1, 106, 12, 0, 4});
    mrl::clock_entry();
    EXPECT_EQ(text(ROW0, 0, 22), " 1:106/1234.0   FIRST ");
    mrl::line_count = 1;  // what Down does; nothing draws the status then
    EXPECT_EQ(text(ROW0, 0, 22), " 1:106/1234.0   FIRST ");
    mrl::clock_entry();
    // The shorter address leaves blanks, not the old characters, in columns 12 to 14.
    EXPECT_EQ(text(ROW0, 0, 22), " 1:106/12.0     SECOND");
    EXPECT_EQ(text(ROW1, 21, 14), "Hub System    ");
    EXPECT_EQ(whandle(), mrl::MAIN);
}

TEST_F(StatusTest, SecondHalfOfThePageShowsTheSlotSixteenFurther) {
    put_slot(3, {3, "SLOT THREE", 1, 1, 3, 0, 0});
    put_slot(19, {19, "SLOT NINETEEN", 1, 1, 19, 0, 0});
    mrl::pages_read = 1;
    mrl::line_count = 3;
    mrl::clock_entry();
    EXPECT_EQ(text(ROW0, 0, 30), " 1:1/19.0       SLOT NINETEEN ");
}

TEST_F(StatusTest, ClockOffLeavesItsColumnsBlank) {
    mrl::clock = 0;
    console.set_time_of_day({10, 20, 30});
    mrl::clock_entry();
    EXPECT_EQ(text(ROW1, 0, 21), " Flags in Nodelist   ");  // the hook did run
    EXPECT_EQ(clock_text(), "        ");
}

// A console that notes the clock on every screen it is shown.
class ClockConsole : public ScriptedConsole {
public:
    std::vector<std::string> clocks;
    void present(const Screen& s) override {
        ScriptedConsole::present(s);
        std::string now = screen_row_bytes(s, ROW1).substr(CLOCK_COL, 8);
        if (clocks.empty() || clocks.back() != now) clocks.push_back(now);
    }
};

TEST_F(StatusTest, ClockTicksEverySecondWhileTheKitWaitsForAKey) {
    ClockConsole ticking;
    set_console(&ticking);
    ticking.set_time_of_day({23, 59, 58});
    ticking.idle(55).key(keys::Down);  // a little over three seconds, then a key
    kbinfo.idle_hook = mrl::clock_entry;
    EXPECT_EQ(getxch(), keys::Down);
    EXPECT_EQ(ticking.clocks, (std::vector<std::string>{"23:59:58", "23:59:59", "00:00:00", "00:00:01"}));
    const Screen& s = ticking.last_presented;
    for (int c = CLOCK_COL; c < CLOCK_COL + 8; ++c) EXPECT_EQ(s.at(ROW1, c).attr, colour(mrl::CLOCK));
    EXPECT_EQ(s.at(ROW1, CLOCK_COL + 8).ch, ' ');
    kbinfo.idle_hook = nullptr;
    set_console(&console);
}

TEST_F(StatusTest, APromptKeepsTheStatusBehindIt) {
    put_slot(0, {1, "SYSOP", 1, 2, 3, 0, 0});
    wactiv(mrl::USER);  // a search prompt
    wprintf("Node: ");
    mrl::display_mode = mrl::DISPLAY_SEARCHING;
    const Screen before = kit_screen();
    mrl::clock_entry();
    EXPECT_EQ(kit_screen().cells, before.cells);
    EXPECT_EQ(whandle(), mrl::USER);

    // The prompt over, the hook brings the status forward again.
    mrl::display_mode = mrl::DISPLAY_BROWSING;
    mrl::clock_entry();
    EXPECT_EQ(text(ROW0, 0, 22), " 1:2/3.0        SYSOP ");
    EXPECT_EQ(whandle(), mrl::MAIN);
}

TEST_F(StatusTest, StandsStillWhileTheIndexEntryWindowIsOpen) {
    console.set_time_of_day({8, 0, 0});
    kbinfo.idle_hook = mrl::clock_entry;
    mrl::clock_entry();
    ASSERT_EQ(clock_text(), "08:00:00");
    console.idle(91).key(keys::Space);  // five seconds with the window open
    mrl::display_qmx(0, mrl::qm_colors);
    EXPECT_EQ(text(console.last_presented, ROW1, CLOCK_COL, 8), "08:00:00");
    EXPECT_EQ(clock_text(), "08:00:00");
    kbinfo.idle_hook = nullptr;
}

class HookWithoutStatusWindow : public WindowsTest {};

TEST_F(HookWithoutStatusWindow, DrawsNothingIntoAnotherWindow) {
    mrl::MAIN = wopen(0, 0, 17, 79, BORDER_DOUBLE, colour(mrl::FRAME), colour(mrl::LIST_TEXT));
    put_slot(0, {1, "SYSOP", 1, 2, 3, 0, 0});
    const Screen before = kit_screen();
    mrl::clock_entry();  // STATUS is 0: no such window
    EXPECT_EQ(kit_screen().cells, before.cells);
}

}  // namespace
