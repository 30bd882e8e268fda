// Space: the entry as the index holds it.
#include <string>
#include <vector>

#include "nodelist/node_text.h"
#include "tables/texts.h"
#include "windows/index_entry_window.h"
#include "windows_fixture.h"

namespace {

using namespace windows_test;

constexpr int TOP = 7, LEFT = 4, BOTTOM = 14, RIGHT = 73;  // borders included
// This leaves 14 - 7 - 1 = 6 rows and 73 - 4 - 1 = 68 columns inside the border.
constexpr int ROWS = BOTTOM - TOP - 1, COLS = RIGHT - LEFT - 1;

class IndexEntryWindowTest : public WindowsTest {
protected:
    // Opens the window for `slot` and returns its inside as it was shown while waiting.
    std::vector<std::string> shown(int slot) {
        // The window leaves its key unread, so a test that calls this twice would otherwise enter
        // the second window with the first Space still waiting.
        kbflush();  // as the callers do after each window
        console.key(keys::Space);
        mrl::display_qmx(static_cast<std::int16_t>(slot), mrl::qm_colors);
        // The window is closed again by now, so its text has to come from the last screen
        // presented, not from the kit's current one.
        std::vector<std::string> rows;
        for (int r = 0; r < ROWS; ++r) rows.push_back(text(console.last_presented, TOP + 1 + r, LEFT + 1, COLS));
        return rows;
    }
    static std::vector<std::string> inside(std::vector<std::string> rows) {
        // Missing rows become blank ones and each row is padded to 68 columns, so the comparison
        // also proves that nothing else is written inside the frame.
        rows.resize(ROWS);
        for (auto& r : rows) r = padded(r, COLS);
        return rows;
    }
};

TEST_F(IndexEntryWindowTest, ShowsTheFourLinesInTheFramedWindow) {
    put_backward_ref(7);
    put_slot(2, {4711, "JOHN SMITH", 2, 211, 12, 3, 3});
    // Taken before the window opens, because it serves both the no-shadow check and the check that
    // closing puts every cell back.
    Screen before = kit_screen();
    auto rows = shown(2);
    EXPECT_EQ(rows, inside({
                        " Name -  JOHN SMITH               Z:N/NODE.p - 2:211/12.3",
                        " Position in Nodelist 4711",
                        " Backward page Refer  7",
                        " Flags in Nodelist Host System ",
                        " ",
                    }));
    const Screen& s = console.last_presented;
    EXPECT_EQ(s.at(TOP, LEFT).ch, 0xC9);  // double line
    EXPECT_EQ(s.at(BOTTOM, RIGHT).ch, 0xBC);
    EXPECT_EQ(s.at(TOP, LEFT).attr, colour(mrl::POPUP_FRAME));
    EXPECT_EQ(s.at(TOP + 1, LEFT + 1).attr, colour(mrl::POPUP_INSIDE));
    EXPECT_EQ(s.at(TOP - 1, LEFT).ch, ' ');  // no title row above, no shadow beside
    EXPECT_EQ(s.at(TOP + 1, RIGHT + 1).attr, before.at(TOP + 1, RIGHT + 1).attr);

    // Closed again, the key still waiting for the caller to discard.
    EXPECT_EQ(kit_screen().cells, before.cells);
    EXPECT_TRUE(kbhit());
}

TEST_F(IndexEntryWindowTest, AddedNodeShowsTheWholeNodeRefInDecimal) {
    put_slot(0, {mrl::ADDED_BASE + 5, "ADDED", 1, 1, 1, 0, 0});
    // 16777221 is the base 16777216 plus 5, so the base is not taken off before the number is
    // printed.
    EXPECT_EQ(shown(0)[1], padded(" Position in Nodelist 16777221", COLS));
}

TEST_F(IndexEntryWindowTest, BackwardReferenceComesFromThePageHeaderForEverySlot) {
    // Each byte differs, so a wrong byte order would show: 0x01020304 is 16909060 in decimal.
    put_backward_ref(0x01020304);
    // Slot bytes that a reader of the wrong place would show instead.
    put_slot(0, {0x0A0B0C0D, "FIRST", 1, 2, 3, 4, 1});
    // Slots 0 and 31 lie far apart, so a reference read relative to the slot could not give the
    // same number for both.
    put_slot(31, {0x05060708, "LAST", 5, 6, 7, 8, 2});
    const std::string expected = padded(" Backward page Refer  16909060", COLS);
    EXPECT_EQ(shown(0)[2], expected);
    EXPECT_EQ(shown(31)[2], expected);
}

TEST_F(IndexEntryWindowTest, AllZeroSlot) {
    // No slot is filled here, so the blank name still takes its full field and type 0 reads as
    // Normal.
    EXPECT_EQ(shown(5), inside({
                            " Name -                           Z:N/NODE.p - 0:0/0.0",
                            " Position in Nodelist 0",
                            " Backward page Refer  0",
                            " Flags in Nodelist Normal     ",
                            " ",
                        }));
}

TEST_F(IndexEntryWindowTest, LongAddressContinuesOnTheNextRow) {
    // The text before the address takes 47 columns and the address 23, two more than the 68
    // available. The final "35" wraps and pushes the later lines down one, which uses all six
    // rows.
    put_slot(9, {4294967295u, "ABCDEFGHIJKLMNO", 65535, 65535, 65535, 65535, 8});
    EXPECT_EQ(shown(9), inside({
                            " Name -  ABCDEFGHIJKLMNO          Z:N/NODE.p - 65535:65535/65535.655",
                            "35",
                            " Position in Nodelist 4294967295",
                            " Backward page Refer  0",
                            " Flags in Nodelist Contact Author ",
                            " ",
                        }));
}

TEST_F(IndexEntryWindowTest, TypeBytesBeyondTheNamesShowAsUnknown) {
    put_slot(1, {1, "X", 1, 1, 1, 0, 10});
    EXPECT_EQ(shown(1)[3], padded(" Flags in Nodelist Unknown ", COLS));
}

}  // namespace
