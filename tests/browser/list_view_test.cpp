// List lines, the half-page drawing and the highlight bar.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/browser_fixture.h"
#include "browser/index_fixture.h"
#include "browser/list_view.h"

namespace mrl::test {
namespace {

// Needs no index or nodelist: the tests hand display_str its text and address directly and read
// the result off the screen.
class ListLineTest : public ListWindow {};

struct LineCase {
    const char* what;
    const char* text;  // the node_record as get_node gives it
    std::uint16_t zone, net, node, point;
    // A std::string rather than a literal pointer, because the widest case is put together from
    // counted runs of blanks.
    std::string line;  // the 78 columns of the window row
};

// Columns: address 0-13, sysop 14-27, system 29-46, place 48-56, phone 58-71, baud 73-76.
const LineCase line_cases[] = {
    {"short address padded to 14", "Board_One,Town,John_Smith,1-555-1234,9600,CM,XA\n", 1, 1, 1, 0,
     " 1:1/1.0      John Smith     Board One          Town      1-555-1234     9600 "},
    {"address of exactly 14", "Sys,Place,Sysop,Phone,2400\n", 12, 360, 140, 0,
     " 12:360/140.0 Sysop          Sys                Place     Phone          2400 "},
    {"address of 15 pushes the rest right", "Sys,Place,Sysop,Phone,2400\n", 12, 360, 140, 12,
     " 12:360/140.12 Sysop          Sys                Place     Phone          2400"},
    {"sysop of 20 cut to 14", "Sys,Place,Abcdefghij_Klmnopqrs,Phone,2400\n", 1, 2, 3, 0,
     " 1:2/3.0      Abcdefghij Klm Sys                Place     Phone          2400 "},
    {"place of 3 padded", "Sys,Ely,Sysop,Phone,2400\n", 1, 2, 3, 0,
     " 1:2/3.0      Sysop          Sys                Ely       Phone          2400 "},
    {"four fields: baud blank", "Sys,Place,Sysop,1-206-555-0100\n", 1, 2, 3, 0,
     " 1:2/3.0      Sysop          Sys                Place     1-206-555-0100      "},
    {"three fields: phone and baud blank", "Sys,Place,Sysop\n", 1, 2, 3, 0,
     " 1:2/3.0      Sysop          Sys                Place                         "},
    {"baud 300 without flags", "Sys,Place,Sysop,Phone,300\n", 1, 2, 3, 0,
     " 1:2/3.0      Sysop          Sys                Place     Phone          300  "},
    {"underscores in the system name", "The_Big__Board,Place,Sysop,Phone,9600\n", 1, 2, 3, 0,
     " 1:2/3.0      Sysop          The Big  Board     Place     Phone          9600 "},
    {"long fields cut", "A_System_Name_Far_Too_Long,Springfield,Sysop,1-800-555-1212-99,19200\n", 1, 2, 3,
     0, " 1:2/3.0      Sysop          A System Name Far  Springfie 1-800-555-1212 1920 "},
    {"widest address cut at the edge", "Sys,Place,Sysop,Phone,2400\n", 65535, 65535, 65535, 65535,
     " 65535:65535/65535.65535 " "Sysop" + std::string(10, ' ') + "Sys" + std::string(16, ' ') + "Place" +
         std::string(5, ' ') + "Phone    "},
};

// Draws each case on row 3 of a cleared window and compares the whole row, blanks included, so a
// column shifted by one place fails.
TEST_F(ListLineTest, LinesLineUpWithTheHeading) {
    for (const LineCase& c : line_cases) {
        SCOPED_TRACE(c.what);
        // Guards the table itself: an expected line of another width could never equal a 78-column
        // row, and this tells a mistyped case from a drawing error.
        ASSERT_EQ(c.line.size(), 78u);
        // Clearing removes the previous case's line, so the checks for blank rows 2 and 4 see only
        // what this call wrote.
        wcclear(colour(LIST_TEXT));
        char text[256];
        // The case's text is constant, so display_str gets a writable copy.
        std::strcpy(text, c.text);
        display_str(text, 3, c.zone, c.net, c.node, c.point);
        EXPECT_EQ(list_row(3), c.line);
        // Nothing reaches the rows around it: no line end, no wrap past the edge.
        EXPECT_EQ(list_row(2), std::string(78, ' '));
        EXPECT_EQ(list_row(4), std::string(78, ' '));
    }
}

// Slots 16 to 31 are drawn 16 rows higher than their number: slot 20 lands on row 4 and slot 31 on
// row 15, the last row of the window.
TEST_F(ListLineTest, SlotsOfTheSecondHalfUseRowsFromTheTop) {
    char text[256] = "Sys,Place,Sysop,Phone,2400\n";
    display_str(text, 20, 1, 2, 3, 0);
    EXPECT_EQ(list_row(4).substr(0, 9), " 1:2/3.0 ");
    char last[256] = "Sys,Place,Sysop,Phone,2400\n";
    display_str(last, 31, 1, 2, 4, 0);
    EXPECT_EQ(list_row(15).substr(0, 9), " 1:2/4.0 ");
}

TEST_F(ListLineTest, LinesTakeTheWindowsTextColour) {
    // Sets a text attribute other than the window's own, so the checks show that the line follows
    // the current attribute and not the one given to wopen.
    wtextattr(0x1E);
    char text[256] = "Sys,Place,Sysop,Phone,2400\n";
    display_str(text, 0, 1, 2, 3, 0);
    EXPECT_EQ(attr_at(1, 1), 0x1E);
    // Screen column 76 is list column 75, inside the baud field, so the two checks cover both ends
    // of the line.
    EXPECT_EQ(attr_at(1, 76), 0x1E);
}

// The bar is only attributes: rows named are repainted, characters kept, others untouched.
struct BarCase {
    const char* what;
    int start_bar;  // row that is the bar before the call, -1 none
    // For BAR_DOWN this is the row being left (5 returns 6); for BAR_UP and BAR_PLACED it is the
    // row arrived at (5 returns 5).
    std::int16_t row;
    int how;
    std::int16_t returns;
    int bar_after;  // the one row in element 1 afterwards, -1 none
};

// The edge cases start from row -1, where a step down enters at row 0, and from row 15, where
// BAR_UP has no row below it in the window to restore. An unknown how returns its row unchanged
// and leaves the old bar on row 4.
const BarCase bar_cases[] = {
    {"down from 5", 5, 5, BAR_DOWN, 6, 6},
    {"up to 5", 6, 5, BAR_UP, 5, 5},
    {"down from above the window", -1, -1, BAR_DOWN, 0, 0},
    {"up from row 15 alone", -1, 15, BAR_UP, 15, 15},
    {"placed", 2, 9, BAR_PLACED, 9, 9},  // placed repaints only its row: row 2 stays a bar too
    {"unknown how", 4, 7, 2, 7, 4},
};

TEST_F(ListLineTest, MoveCursor) {
    for (const BarCase& b : bar_cases) {
        SCOPED_TRACE(b.what);
        // Repaints all 16 rows in the list colour, which also wipes the bar left by the case
        // before.
        fill_rows_with_text();
        if (b.start_bar >= 0) move_cursor(static_cast<std::int16_t>(b.start_bar), BAR_PLACED, qm_colors);
        // Row 7 is the sample for unchanged characters; its text is taken after the starting bar
        // is placed.
        const std::string before = list_row(7);
        EXPECT_EQ(move_cursor(b.row, b.how, qm_colors), b.returns);
        for (int r = 0; r < 16; ++r) {
            // BAR_PLACED does not restore the old bar's row, so in that case two rows are expected
            // in the bar colour.
            bool bar = r == b.bar_after || (b.how == BAR_PLACED && r == b.start_bar);
            EXPECT_EQ(row_attr(r), bar ? colour(LIST_BAR) : colour(LIST_TEXT)) << "row " << r;
        }
        EXPECT_EQ(list_row(7), before);  // characters never rewritten
        // The cursor is checked only for the three known moves; the unknown one is left out
        // because it places no bar.
        if (b.returns >= 0 && b.returns < 16 && b.how != 2) {
            int row = -1, col = -1;
            wreadcur(&row, &col);
            EXPECT_EQ(row, b.returns);
            EXPECT_EQ(col, 0);
        }
    }
}

// The returned 0 is the row of the new bar; rows 1 to 15 must keep the list colour.
TEST_F(ListLineTest, SetCursorStartPaintsRowZeroOnly) {
    fill_rows_with_text();
    EXPECT_EQ(set_cursor_start(qm_colors), 0);
    EXPECT_EQ(row_attr(0), colour(LIST_BAR));
    for (int r = 1; r < 16; ++r) EXPECT_EQ(row_attr(r), colour(LIST_TEXT)) << "row " << r;
}

}  // namespace
}  // namespace mrl::test

namespace mrl::test {
namespace {

// Uses the generated index, in which an entry's address and sysop name tell its page and slot, so
// a wrong slot shows up in the text of its row.
class DrawHalfTest : public IndexedList {};

TEST_F(DrawHalfTest, EachHalfOnSixteenRows) {
    write_index(2);
    // display_buffer is given only a half, so the page has to be in node_entry before it is
    // called.
    get_buffer(2);
    struct {
        std::int32_t half;
        int first_slot;
    } cases[] = {{0, 0}, {1, 16}, {2, 0}, {3, 16}};  // only the lowest bit counts
    for (const auto& c : cases) {
        SCOPED_TRACE(c.half);
        // Puts foreign text in the bar colour on row 7 before each drawing, so a row that is not
        // fully rewritten fails on its attribute.
        wprints(7, 40, colour(LIST_BAR), "left over");
        display_buffer(c.half);
        for (int r = 0; r < 16; ++r) {
            // Half 1 starts at slot 16, so its row 4 must show slot 20, with the address 1:2/20.0.
            const int s = c.first_slot + r;
            const std::string sysop = "Sysop 2 " + std::to_string(s);
            EXPECT_EQ(list_row(r).substr(0, 14), address_of(2, s)) << "row " << r;
            EXPECT_EQ(list_row(r).substr(14, sysop.size()), sysop) << "row " << r;
            EXPECT_EQ(row_attr(r), colour(LIST_TEXT)) << "row " << r;  // no bar painted
        }
    }
}

}  // namespace
}  // namespace mrl::test
