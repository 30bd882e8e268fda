// The found buffer's grey keys, Ins and Del.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/navigation.h"
#include "loop/main_screen.h"
#include "nodelist/index_page.h"
#include "platform/kit.h"
#include "search/address_search.h"
#include "search/found_buffer.h"
#include "search/search_fixture.h"
#include "tables/state.h"

namespace mrl::test {
namespace {

using qmfiles::IndexEntry;

// Where the bar stands in the index: a page counted from 1, the half of its 32 slots on show, and
// the row in that half. The slot is half * 16 + row, so half 1 row 4 is slot 20.
struct Position {
    std::uint32_t page;
    std::int32_t half;
    std::int16_t row;
    bool operator==(const Position&) const = default;
};

// Lets a failed EXPECT_EQ print a position in words instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Position& p) {
    return os << "page " << p.page << " half " << p.half << " row " << p.row;
}

// Net 250 has three nodes: in slot 3 of page 1, slot 20 of page 2 and slot 31 of page 3.
class FoundBuffer : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        auto entries = write_nodelist("Zone,2,Z,P,Zed_Z,1-1,300\nHost,100,Fill,P,Host_H,1-1,300\n" +
                                      plain_nodes(1, 100) + "Host,250,Net_250,P,Host_250,1-2,300\n" +
                                      plain_nodes(1, 3));
        // The first 102 entries are the zone, host 100 and its nodes. The host line of net 250
        // comes next and goes into neither list, so a search for the net can find only the three
        // nodes placed below.
        std::vector<IndexEntry> fill(entries.begin(), entries.begin() + 102), hits(entries.end() - 3, entries.end());
        // 96 entries fill exactly three pages of 32, so page p slot s is entry (p - 1) * 32 + s:
        // page 2 slot 20 is 32 + 20 = 52.
        std::vector<IndexEntry> index(fill.begin(), fill.begin() + 96);
        index[3] = hits[0];   // page 1 slot 3
        index[52] = hits[1];  // page 2 slot 20
        index[95] = hits[2];  // page 3 slot 31
        write_index(index);
        open_set();
        hit_refs = {hits[0].node_ref, hits[1].node_ref, hits[2].node_ref};
    }

    // F4 as the loop runs it: refill, search, the first hit shown.
    void search_net250(const char* text = "250") {
        // Must come before the search, which is handed found.last as it stands after clearing.
        clear_found(found);
        console.key(keys::Enter);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s", text);
        // The result is the place of the last hit, not a count: three hits give 2, none gives -1.
        // With -1 there is no first hit to move to, so the bar stays where it was.
        found.last = search_net(buf, found.refs.data(), found.pages.data(), found.last, qm_colors);
        act_search_win();
        if (found.last >= 0)
            found.current = move_search(found.refs.data(), found.pages.data(), 0, found.last, qm_colors);
    }
    void step(int direction) { step_found(found, direction, qm_colors); }
    static Position at() { return {page_count, pages_read, line_count}; }
    static std::uint32_t ref_under_bar() { return slot_node_ref(current_slot()); }
    // The bar, element 1, on list row `row` of the screen.
    static bool bar_on(int row) { return kit_screen().at(row + 1, 1).attr == 0x70 && kit_screen().at(row + 1, 78).attr == 0x70; }

    found_buffer found;
    marked_list_t marked;
    std::vector<std::uint32_t> hit_refs;
};

// The slots filled in SetUp as positions: 3 is half 0 row 3, 20 is 16 + 4, 31 is 16 + 15.
const Position HIT[3] = {{1, 0, 3}, {2, 1, 4}, {3, 1, 15}};

TEST_F(FoundBuffer, GreyKeysDoNothingAtStartAndAfterDel) {
    const Screen before = kit_screen();
    for (int d : {1, -1}) step(d);
    EXPECT_EQ(at(), (Position{1, 0, 0}));
    EXPECT_EQ(kit_screen().cells, before.cells);

    search_net250();
    // Moves to the second hit, so that current is 1 and the check below can tell a kept value from
    // one reset to 0.
    step(1);
    cancel_lists(found, marked);
    EXPECT_EQ(found.last, 0);
    EXPECT_EQ(found.current, 1);  // kept
    EXPECT_EQ(found.refs, (std::array<std::uint32_t, FOUND_PLACES>{}));
    EXPECT_EQ(found.pages, (std::array<std::uint32_t, FOUND_PLACES>{}));
    const Screen after_del = kit_screen();
    for (int d : {1, -1}) step(d);
    EXPECT_EQ(at(), HIT[1]);
    EXPECT_EQ(kit_screen().cells, after_del.cells);
}

TEST_F(FoundBuffer, ThreeHitsWrapBothWays) {
    search_net250();
    ASSERT_EQ(found.last, 2);
    EXPECT_EQ(at(), HIT[0]);
    EXPECT_TRUE(bar_on(3));
    EXPECT_EQ(ref_under_bar(), hit_refs[0]);
    // Forward from hit 0 the places run 1, 2 and back to 0; the steps back that follow then wrap
    // from 0 to 2.
    for (int expected : {1, 2, 0}) {
        step(1);
        EXPECT_EQ(found.current, expected);
        EXPECT_EQ(at(), HIT[expected]);
        EXPECT_EQ(ref_under_bar(), hit_refs[expected]);
        EXPECT_TRUE(bar_on(HIT[expected].row));
    }
    step(-1);
    EXPECT_EQ(found.current, 2);
    EXPECT_EQ(at(), HIT[2]);
    step(-1);
    EXPECT_EQ(at(), HIT[1]);
}

TEST_F(FoundBuffer, AfterScrollingAwayGreyPlusGoesToTheNextHit) {
    search_net250();
    step(1);  // hit 2
    // Stepping counts from found.current, not from the bar. With the bar on slot 1 of page 1, the
    // nearest hit ahead would be slot 3, yet the step goes from hit 1 to hit 2.
    do_home(qm_colors);
    go_down(qm_colors);
    EXPECT_EQ(at(), (Position{1, 0, 1}));
    step(1);
    EXPECT_EQ(at(), HIT[2]);
}

TEST_F(FoundBuffer, OneHitGivesNothingToStepThrough) {
    // Only the node in slot 3 of page 1 is 250/1.
    clear_found(found);
    console.key(keys::Enter);
    char text[] = "250/1";
    found.last = search_node(text, found.refs.data(), found.pages.data(), 0, qm_colors);
    act_search_win();
    ASSERT_EQ(found.last, 0);
    found.current = move_search(found.refs.data(), found.pages.data(), 0, found.last, qm_colors);
    EXPECT_EQ(at(), HIT[0]);
    // Two half pages on, the hit is off the screen, so a step that returned to it would change the
    // position.
    up_page(qm_colors);
    up_page(qm_colors);
    const Position away = at();
    for (int d : {1, -1, 1}) step(d);
    EXPECT_EQ(at(), away);
}

TEST_F(FoundBuffer, ASearchThatFindsNothingForgetsTheLastOne) {
    search_net250();
    // The second search follows a successful one, so refs[0] held a real reference until
    // clear_found emptied it.
    search_net250("999");
    EXPECT_EQ(found.last, -1);
    EXPECT_EQ(found.refs[0], 0u);
    const Position here = at();
    for (int d : {1, -1}) step(d);
    EXPECT_EQ(at(), here);
}

TEST_F(FoundBuffer, InsMarksTheEntryUnderTheBar) {
    go_down(qm_colors);
    // Marking doesn't look for duplicates: each call takes the next place and raises the count.
    mark_current(marked.refs.data(), marked.count);
    mark_current(marked.refs.data(), marked.count);  // the same entry twice
    EXPECT_EQ(marked.count, 2);
    EXPECT_EQ(marked.refs[0], slot_node_ref(1));
    EXPECT_EQ(marked.refs[1], slot_node_ref(1));

    up_page(qm_colors);  // the second half, bar on row 0
    go_down(qm_colors);
    go_down(qm_colors);
    const Screen before = kit_screen();
    mark_current(marked.refs.data(), marked.count);
    // Second half, row 2: slot 16 + 2 = 18. The reference must come from the whole page's slot,
    // not from the row alone.
    EXPECT_EQ(marked.refs[2], slot_node_ref(18));
    EXPECT_NE(marked.refs[2], marked.refs[0]);
    EXPECT_EQ(kit_screen().cells, before.cells);  // nothing shown

    // A search leaves the marked list alone; Del empties it.
    const marked_list_t kept = marked;
    search_net250();
    EXPECT_EQ(marked.count, kept.count);
    EXPECT_EQ(marked.refs, kept.refs);
    cancel_lists(found, marked);
    EXPECT_EQ(marked.count, 0);
    EXPECT_EQ(marked.refs, (std::array<std::uint32_t, MARKED_MAX>{}));
}

TEST_F(FoundBuffer, InsWithTwoHundredMarkedIsRefusedWithABeep) {
    // The bar never moves, so one entry fills all the places. No beep may come before the list is
    // full, which shows that the last place can be used.
    for (int i = 0; i < MARKED_MAX; ++i) mark_current(marked.refs.data(), marked.count);
    EXPECT_EQ(marked.count, MARKED_MAX);
    EXPECT_EQ(console.beeps, 0);
    mark_current(marked.refs.data(), marked.count);
    EXPECT_EQ(marked.count, MARKED_MAX);
    EXPECT_EQ(console.beeps, 1);
}

// Needs no fixture, since add_node works on the arrays it is given. Starting at place 1 shows that
// the place before it stays untouched.
TEST(AddNode, StoresAtThePlaceAndGivesTheNext) {
    std::uint32_t refs[3] = {}, pages[3] = {};
    EXPECT_EQ(add_node(refs, pages, 1, 0x1234, 7), 2);
    EXPECT_EQ(refs[1], 0x1234u);
    EXPECT_EQ(pages[1], 7u);
    EXPECT_EQ(refs[0], 0u);
}

}  // namespace
}  // namespace mrl::test
