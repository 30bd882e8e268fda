// Moving through the index: a line, a window, ten pages, either end, a found entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "browser/index_fixture.h"
#include "browser/list_view.h"
#include "browser/navigation.h"

namespace mrl::test {
namespace {

// Adds one check, used after each move, that compares the position variables, the page in memory
// and the screen with each other, since a move has to keep all three in step.
class NavigationTest : public IndexedList {
protected:
    // The window shows half `half` of page `page` with the bar on `row`, and node_entry holds
    // that page.
    void expect_shown(std::uint32_t page, std::int32_t half, std::int16_t row) {
        EXPECT_EQ(page_count, page);
        EXPECT_EQ(pages_read, half);
        EXPECT_EQ(line_count, row);
        // The fixture writes the page number as the net of its entries, so the net of slot 0 tells
        // which page is in memory.
        EXPECT_EQ(entry_at(0).net, page) << "node_entry holds another page";
        for (int r = 0; r < 16; ++r) {
            EXPECT_EQ(list_row(r).substr(0, 14), address_of(page, 16 * half + r)) << "row " << r;
            // Requires exactly one bar: a move that forgets to restore the old row fails here, as
            // does one that paints none.
            EXPECT_EQ(row_attr(r), r == row ? colour(LIST_BAR) : colour(LIST_TEXT)) << "row " << r;
        }
    }
};

using Move = void (*)(const std::uint8_t*);

struct NavCase {
    const char* what;
    // Cases with the same value stand together in the table, because the test rebuilds the index
    // whenever it changes.
    std::uint32_t max_page;
    // up_page is the move for PgDn and goes forward, down_page the one for PgUp and goes back.
    Move move;
    std::uint32_t page;  // from
    std::int32_t half;
    std::int16_t row;
    std::uint32_t to_page;
    std::int32_t to_half;
    std::int16_t to_row;
    bool reads;  // a page is read from the index
};

// Ten-page moves past an end wrap by the number of pages: 92 + 10 = 102 gives page 2 of 100, and 3
// - 10 = -7 gives 93. With three pages the wrap repeats: 1 + 10 = 11 gives 2. From 90 the sum is
// exactly 100, and the expected page is 1.
const NavCase nav_cases[] = {
    {"Down within the window", 100, go_down, 50, 0, 5, 50, 0, 6, false},
    {"Down to the second half", 100, go_down, 50, 0, 15, 50, 1, 0, false},
    {"Down to the next page", 100, go_down, 50, 1, 15, 51, 0, 0, true},
    {"Down past the last page", 100, go_down, 100, 1, 15, 1, 0, 0, true},
    {"Up within the window", 100, go_up, 50, 1, 5, 50, 1, 4, false},
    {"Up to the first half", 100, go_up, 50, 1, 0, 50, 0, 15, false},
    {"Up to the page before", 100, go_up, 50, 0, 0, 49, 1, 15, true},
    {"Up before page 1", 100, go_up, 1, 0, 0, 100, 1, 15, true},
    {"PgDn to the second half", 100, up_page, 50, 0, 9, 50, 1, 0, false},
    {"PgDn past the last page", 100, up_page, 100, 1, 3, 1, 0, 0, true},
    {"PgUp to the first half reads nothing", 100, down_page, 50, 1, 9, 50, 0, 0, false},
    {"PgUp before page 1", 100, down_page, 1, 0, 7, 100, 1, 0, true},
    {"Home", 100, do_home, 50, 1, 7, 1, 0, 0, true},
    {"End: top of the last half", 100, do_end, 50, 0, 7, 100, 1, 0, true},
    {"Ctrl-PgDn from 89", 100, c_pgdn, 89, 1, 4, 99, 0, 0, true},
    {"Ctrl-PgDn from 90 lands on 1", 100, c_pgdn, 90, 0, 0, 1, 0, 0, true},
    {"Ctrl-PgDn from 91", 100, c_pgdn, 91, 0, 0, 1, 0, 0, true},
    {"Ctrl-PgDn from 92", 100, c_pgdn, 92, 0, 0, 2, 0, 0, true},
    {"Ctrl-PgDn from 100", 100, c_pgdn, 100, 0, 0, 10, 0, 0, true},
    {"Ctrl-PgUp from 11", 100, c_pgup, 11, 1, 3, 1, 0, 0, true},
    {"Ctrl-PgUp from 10", 100, c_pgup, 10, 0, 0, 100, 0, 0, true},
    {"Ctrl-PgUp from 3", 100, c_pgup, 3, 0, 0, 93, 0, 0, true},
    {"Ctrl-PgUp from 1", 100, c_pgup, 1, 0, 0, 91, 0, 0, true},
    {"one page: Down reads page 1 again", 1, go_down, 1, 1, 15, 1, 0, 0, true},
    {"one page: Up reads page 1 again", 1, go_up, 1, 0, 0, 1, 1, 15, true},
    {"one page: PgDn", 1, up_page, 1, 1, 0, 1, 0, 0, true},
    {"one page: PgUp", 1, down_page, 1, 0, 0, 1, 1, 0, true},
    {"one page: End", 1, do_end, 1, 0, 4, 1, 1, 0, true},
    // A short index: ten pages on or back wrap round as often as needed.
    {"one page: Ctrl-PgDn", 1, c_pgdn, 1, 0, 0, 1, 0, 0, true},
    {"one page: Ctrl-PgUp", 1, c_pgup, 1, 0, 0, 1, 0, 0, true},
    {"three pages: Ctrl-PgDn from 1", 3, c_pgdn, 1, 0, 0, 2, 0, 0, true},
    {"three pages: Ctrl-PgDn from 2", 3, c_pgdn, 2, 0, 0, 3, 0, 0, true},
    {"three pages: Ctrl-PgUp from 1", 3, c_pgup, 1, 0, 0, 3, 0, 0, true},
    {"three pages: Ctrl-PgUp from 2", 3, c_pgup, 2, 0, 0, 1, 0, 0, true},
    {"nine pages: Ctrl-PgDn from 9", 9, c_pgdn, 9, 0, 0, 1, 0, 0, true},
    {"nine pages: Ctrl-PgUp from 9", 9, c_pgup, 9, 0, 0, 8, 0, 0, true},
};

TEST_F(NavigationTest, MovesAndPageWrap) {
    // No case has 0 pages, so the first one always builds an index.
    std::uint32_t written = 0;
    for (const NavCase& c : nav_cases) {
        SCOPED_TRACE(c.what);
        if (written != c.max_page) {
            // Both streams are let go before write_index writes the same two files again and
            // reopens them.
            Qm.reset();
            Nd.reset();
            write_index(static_cast<int>(c.max_page));
            written = c.max_page;
        }
        put_at(c.page, c.half, c.row);
        // The mark must follow put_at, which itself reads the page and would overwrite it. It then
        // survives the move only if no page is read.
        mark_page_in_memory();
        c.move(qm_colors);
        expect_shown(c.to_page, c.to_half, c.to_row);
        EXPECT_EQ(page_was_read(), c.reads);
    }
}

// End leaves the bar on row 0 of the last half, so fifteen steps stay in that half and the
// sixteenth wraps to page 1.
TEST_F(NavigationTest, EndThenSixteenDowns) {
    write_index(100);
    put_at(1, 0, 0);
    do_end(qm_colors);
    expect_shown(100, 1, 0);
    // Set once for all fifteen steps: the mark stays in place as long as none of them reads a
    // page.
    mark_page_in_memory();
    for (std::int16_t row = 1; row <= 15; ++row) {
        go_down(qm_colors);
        EXPECT_EQ(line_count, row);
        EXPECT_FALSE(page_was_read()) << "step " << row;
    }
    expect_shown(100, 1, 15);
    go_down(qm_colors);
    expect_shown(1, 0, 0);
}

// An index of only its header page: every move stays on page 1, which reads as empty entries,
// and the header is never shown as entries.
TEST_F(NavigationTest, AnIndexWithoutEntryPages) {
    // Cuts the index down to its header page, which makes MAX_PAGE 0, the value at which wrapping
    // by the page count has nothing to work with.
    write_index(0);
    const Move moves[] = {go_down, go_up, up_page, down_page, do_home, do_end, c_pgdn, c_pgup};
    // Rows 0 and 15 in both halves are the places where a line move leaves the half or the page.
    for (int from_row : {0, 15}) {
        for (int from_half : {0, 1}) {
            for (Move m : moves) {
                SCOPED_TRACE(testing::Message() << "half " << from_half << " row " << from_row);
                put_at(1, from_half, static_cast<std::int16_t>(from_row));
                m(qm_colors);
                EXPECT_EQ(page_count, 1u);
                EXPECT_TRUE(std::all_of(node_entry.begin(), node_entry.end(), [](std::uint8_t b) { return b == 0; }));
                EXPECT_EQ(list_row(0).substr(0, 14), " 0:0/0.0      ");
            }
        }
    }
    // Without a nonzero byte in the header, the all-zero check above could not tell empty entries
    // from the header page read by mistake.
    ASSERT_NE(header_.find_first_not_of('\0'), std::string::npos) << "the header page should not be empty";
}

class MoveSearchTest : public NavigationTest {
protected:
    // The base SetUp has to come first, as it makes the window and the directory that write_index
    // and put_at use.
    void SetUp() override {
        NavigationTest::SetUp();
        write_index(10);
        put_at(1, 0, 0);
    }
    // The node_ref of slot s of page p, read from the index.
    std::uint32_t ref_of(std::uint32_t p, int s) {
        // This replaces the page in memory, so references are gathered before put_at sets the
        // starting position.
        get_buffer(p);
        return slot_node_ref(s);
    }
};

// refs and pages run in parallel and end with a 0. With 2 as the last index, place 3 wraps to 0
// and place -1 to 2, and the index really used is returned. The slot gives half and row: slot 20
// is half 1, row 4.
TEST_F(MoveSearchTest, JumpsToTheFoundEntryAndWrapsAtBothEnds) {
    const std::uint32_t refs[] = {ref_of(3, 5), ref_of(7, 20), ref_of(2, 31), 0};
    const std::uint32_t pages[] = {3, 7, 2, 0};
    struct {
        std::int16_t place;
        std::int16_t used;
        std::uint32_t page;
        std::int32_t half;
        std::int16_t row;
    } cases[] = {
        {0, 0, 3, 0, 5}, {1, 1, 7, 1, 4}, {2, 2, 2, 1, 15}, {3, 0, 3, 0, 5}, {-1, 2, 2, 1, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        // Starts on page 9, where no case leads, so a call that moves nothing cannot pass.
        put_at(9, 1, 9);
        EXPECT_EQ(move_search(refs, pages, c.place, 2, qm_colors), c.used);
        expect_shown(c.page, c.half, c.row);
    }
}

TEST_F(MoveSearchTest, AReferenceThePageDoesNotHoldShowsTheTopOfItsFirstHalf) {
    // One byte past a real reference on page 4 matches no slot of page 6, whose entries lie
    // further on in the nodelist.
    const std::uint32_t refs[] = {ref_of(4, 3) + 1, 0};
    const std::uint32_t pages[] = {6, 0};
    put_at(9, 1, 9);
    EXPECT_EQ(move_search(refs, pages, 0, 0, qm_colors), 0);
    expect_shown(6, 0, 0);
}

}  // namespace
}  // namespace mrl::test
