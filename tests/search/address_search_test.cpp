// F3 and F4: the texts they accept, what they list and store, their pauses, and a key that
// stops them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser/navigation.h"
#include "loop/main_screen.h"
#include "nodelist/index_page.h"
#include "platform/kit.h"
#include "search/address_search.h"
#include "search/found_buffer.h"
#include "search/results.h"
#include "search/search_fixture.h"
#include "tables/state.h"

namespace mrl::test {
namespace {

using qmfiles::IndexEntry;

std::uint32_t ref_of(const std::vector<IndexEntry>& entries, std::uint16_t zone, std::uint16_t net,
                     std::uint16_t node, std::uint16_t point = 0) {
    for (const auto& e : entries)
        if (e.address.zone == zone && e.address.net == net && e.address.node == node && e.address.point == point)
            return e.node_ref;
    ADD_FAILURE() << "no node " << zone << ":" << net << "/" << node << "." << point;
    return 0;
}

class AddressSearch : public SearchTest {
protected:
    std::int16_t node(const std::string& text) {
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back('\0');
        return search_node(buf.data(), found.refs.data(), found.pages.data(), 0, qm_colors);
    }
    std::int16_t net(const std::string& text) {
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back('\0');
        return search_net(buf.data(), found.refs.data(), found.pages.data(), 0, qm_colors);
    }
    std::vector<std::uint32_t> stored(std::int16_t last) const {
        return {found.refs.begin(), found.refs.begin() + (last + 1)};
    }
    std::vector<std::uint32_t> stored_pages(std::int16_t last) const {
        return {found.pages.begin(), found.pages.begin() + (last + 1)};
    }

    // Net 250 node 12 in zones 2 and 1 and as a point, with its near misses around it.
    std::vector<IndexEntry> near_misses() {
        auto entries = write_nodelist(
            "Zone,2,Zone_Two,Europe,Zed_Sysop,1-555-100,9600,CM\n"
            "Host,250,Net_250,City,Host_Sysop,1-555-250,9600\n" +
            node_line("", 12, "Target_A", "City", "Ann_Able", "1-555-012") +
            "Point,3,Target_Point,City,Pat_Point,1-555-013,9600\n" +
            node_line("", 13, "Near_13", "City", "Bob_Near", "1-555-014") +
            "Host,251,Net_251,City,Host_251,1-555-251,9600\n" +
            node_line("", 12, "Near_251", "City", "Cy_Near", "1-555-015") +
            "Host,12,Net_12,City,Host_12,1-555-012,9600\n" +
            node_line("", 250, "Reversed", "City", "Dee_Rev", "1-555-016") +
            "Zone,1,Zone_One,America,Zach_One,1-555-101,9600,CM\n"
            "Host,250,Net_1_250,Town,Host_1_250,1-555-252,9600\n" +
            node_line("", 12, "Target_B", "Town", "Eve_Bee", "1-555-017"));
        write_index(entries);
        open_set();
        return entries;
    }

    found_buffer found;
};

TEST_F(AddressSearch, SplitsAtSlashesLikeStrtok) {
    const auto entries = near_misses();
    const std::vector<std::uint32_t> wanted = {ref_of(entries, 2, 250, 12), ref_of(entries, 2, 250, 12, 3),
                                               ref_of(entries, 1, 250, 12)};
    for (const char* text : {"250/12", "/250/12", "250//12", "250/12/7", "0250/012", "65786/12", "250/65548"}) {
        found = {};
        console.keys({keys::Enter});  // the closing pause
        const std::int16_t last = node(text);
        ASSERT_EQ(last, 2) << text;
        EXPECT_EQ(stored(last), wanted) << text;
        EXPECT_EQ(stored_pages(last), (std::vector<std::uint32_t>{1, 1, 1})) << text;
        EXPECT_EQ(found.refs[3], 0u) << text;
        EXPECT_TRUE(console.script_done()) << text;
    }
}

TEST_F(AddressSearch, RefusedTextsOpenNoWindow) {
    near_misses();
    const Screen before = kit_screen();
    const auto page = node_entry;
    for (const char* text : {"250", "250/", "/250", "250-12", "", "/", "//12", "2-50/12"}) {
        EXPECT_EQ(node(text), -1) << text;
        EXPECT_EQ(FOUND, 0) << text;
        EXPECT_EQ(whandle(), MAIN) << text;
        EXPECT_EQ(kit_screen().cells, before.cells) << text;
        EXPECT_EQ(node_entry, page) << text;
    }
    EXPECT_EQ(net(""), -1);
    EXPECT_EQ(kit_screen().cells, before.cells);
    EXPECT_TRUE(waits().empty());  // no pause either
}

TEST_F(AddressSearch, ListsHitsAsListLinesInTheResultsWindow) {
    near_misses();
    console.keys({keys::Enter});
    ASSERT_EQ(node("250/12"), 2);
    ASSERT_EQ(waits().size(), 1u);
    const Screen& s = waits()[0];
    EXPECT_EQ(found_row(s, 0).substr(0, 37), " 2:250/12.0   Ann Able       Target A");
    EXPECT_EQ(found_row(s, 1).substr(0, 14), " 2:250/12.3   ");
    EXPECT_EQ(found_row(s, 2).substr(0, 14), " 1:250/12.0   ");
    EXPECT_EQ(found_lines(s), 3);
    EXPECT_EQ(s.at(2, 5).attr, colour(POPUP_INSIDE));  // the lines take the window's own colour
    // The window over the list, its border and title.
    const std::string title = " Press any key to Stop Search.....";
    EXPECT_EQ(screen_row_bytes(s, 0).substr(23, title.size()), title);
    EXPECT_EQ(s.at(0, 23).attr, colour(PROMPT));
    EXPECT_EQ(s.at(0, 0).ch, 0xC9);
    EXPECT_EQ(s.at(0, 0).attr, colour(POPUP_FRAME));
    EXPECT_EQ(s.at(17, 79).ch, 0xBC);
    EXPECT_EQ(s.at(16, 78).attr, colour(POPUP_INSIDE));
    EXPECT_TRUE(shows_pause(s));
    // Closed afterwards: the list is back, the prompt line cleared.
    EXPECT_EQ(FOUND, 0);
    EXPECT_EQ(kit_screen().at(1, 1).attr, 0x70);  // the bar on the list's first row (element 1)
    EXPECT_EQ(user_row(kit_screen()), std::string(78, ' '));
}

// Numbers that differ from the typed ones in one byte only: 506 and 250 share their low byte,
// as 268 and 12 do, and 250/12 read the other way round is 12/250.
TEST_F(AddressSearch, NumbersDifferingInOneByteAreNoHits) {
    auto entries = write_nodelist("Zone,2,Z,P,Zed_Z,1-1,300\nHost,250,N250,P,Host_A,1-1,300\n" +
                                  node_line("", 268, "B268", "P", "Bo_B", "1-2") + node_line("", 12, "B12", "P", "Cy_C", "1-3") +
                                  "Host,506,N506,P,Host_D,1-4,300\n" + node_line("", 12, "C12", "P", "Di_D", "1-5") +
                                  node_line("", 250, "C250", "P", "Ed_E", "1-6") + "Host,12,N12,P,Host_F,1-7,300\n" +
                                  node_line("", 250, "D250", "P", "Fay_F", "1-8"));
    write_index(entries);
    open_set();
    struct Case {
        const char* typed;
        bool by_node;
        std::vector<std::uint32_t> refs;
    };
    for (const Case& c : {Case{"250/12", true, {ref_of(entries, 2, 250, 12)}},
                          Case{"506/250", true, {ref_of(entries, 2, 506, 250)}},
                          Case{"12/250", true, {ref_of(entries, 2, 12, 250)}},
                          Case{"250/268", true, {ref_of(entries, 2, 250, 268)}},
                          Case{"250", false, {ref_of(entries, 2, 250, 0), ref_of(entries, 2, 250, 268), ref_of(entries, 2, 250, 12)}},
                          Case{"506", false, {ref_of(entries, 2, 506, 0), ref_of(entries, 2, 506, 12), ref_of(entries, 2, 506, 250)}},
                          Case{"762", false, {}}}) {
        found = {};
        if (!c.refs.empty()) console.key(keys::Enter);
        const std::int16_t last = c.by_node ? node(c.typed) : net(c.typed);
        ASSERT_EQ(last + 1, static_cast<int>(c.refs.size())) << c.typed;
        std::vector<std::uint32_t> got = stored(last), want = c.refs;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.typed;
    }
}

TEST_F(AddressSearch, FindsSlotZeroAndSlotThirtyOne) {
    auto entries = write_nodelist("Zone,2,Z,P,Zed_Z,1-1,300\nHost,100,Fill,P,Host_H,1-1,300\n" + plain_nodes(1, 40) +
                                  "Host,250,Net_250,P,Host_250,1-2,300\n" + node_line("", 12, "A", "P", "Ann_A", "1") +
                                  node_line("Pvt", 13, "B", "P", "Bob_B", "-Unpublished-"));
    // 250/12 in slot 31 of page 1 and (as a second copy with its own ref) in slot 0 of page 2.
    IndexEntry hit = entries[entries.size() - 2], twin = hit;
    twin.node_ref = entries.back().node_ref;
    std::vector<IndexEntry> index(entries.begin() + 2, entries.begin() + 33);
    index.push_back(hit);
    index.push_back(twin);
    index.insert(index.end(), entries.begin() + 33, entries.begin() + 40);
    write_index(index);
    open_set();
    console.keys({keys::Enter});
    const std::int16_t last = node("250/12");
    ASSERT_EQ(last, 1);
    EXPECT_EQ(stored(last), (std::vector<std::uint32_t>{hit.node_ref, twin.node_ref}));
    EXPECT_EQ(stored_pages(last), (std::vector<std::uint32_t>{1, 2}));
}

struct PauseCase {
    int hits;
    std::vector<int> lines_at_pauses;  // lines in the window at each pause, the closing one last
};

TEST_F(AddressSearch, PausesEverySixteenLinesAndOnceAtTheEnd) {
    for (const PauseCase& c : {PauseCase{15, {15}}, PauseCase{16, {16, 0}}, PauseCase{17, {16, 1}},
                               PauseCase{32, {16, 16, 0}}}) {
        SCOPED_TRACE(c.hits);
        // The host line is a hit too.
        write_index(write_nodelist("Zone,2,Z,P,Zed_Z,1-1,300\nHost,250,Net,P,Host_H,1-1,300\n" + plain_nodes(1, c.hits - 1)));
        open_set();
        waits().clear();
        for (std::size_t i = 0; i < c.lines_at_pauses.size(); ++i) console.key(keys::Enter);
        found = {};
        EXPECT_EQ(net("250"), c.hits - 1);
        ASSERT_EQ(waits().size(), c.lines_at_pauses.size());
        for (std::size_t i = 0; i < waits().size(); ++i) {
            EXPECT_EQ(found_lines(waits()[i]), c.lines_at_pauses[i]) << "pause " << i;
            EXPECT_TRUE(shows_pause(waits()[i])) << "pause " << i;
        }
        if (c.hits == 17) {
            EXPECT_EQ(found_row(waits()[1], 0).substr(0, 14), " 2:250/16.0   ");
        }
        EXPECT_TRUE(console.script_done());
        wcloseall();
    }
}

// Net 250 on three pages: two hits on page 1, one each on pages 2 and 3.
class StoppedSearch : public AddressSearch {
protected:
    void SetUp() override {
        AddressSearch::SetUp();
        auto entries = write_nodelist("Zone,2,Z,P,Zed_Z,1-1,300\nHost,100,Fill,P,Host_H,1-1,300\n" +
                                      plain_nodes(1, 90) + "Host,250,Net_250,P,Host_250,1-2,300\n" + plain_nodes(1, 3));
        std::vector<IndexEntry> fill(entries.begin(), entries.begin() + 92), hits(entries.begin() + 92, entries.end());
        std::vector<IndexEntry> index(fill.begin(), fill.begin() + 30);
        index.insert(index.end(), hits.begin(), hits.begin() + 2);            // page 1, slots 30 and 31
        index.insert(index.end(), fill.begin() + 30, fill.begin() + 40);
        index.push_back(hits[2]);                                              // page 2
        index.insert(index.end(), fill.begin() + 40, fill.begin() + 80);
        index.push_back(hits[3]);                                              // page 3
        write_index(index);
        open_set();
        refs = {hits[0].node_ref, hits[1].node_ref, hits[2].node_ref, hits[3].node_ref};
    }
    std::vector<std::uint32_t> refs;
};

TEST_F(StoppedSearch, AKeyStopsTheScanAtTheEndOfThePage) {
    // Looked for before every page: the key arrives while page 1 is listed.
    console.key_after_polls(2, keys::F10).key(keys::Enter);
    const std::int16_t last = net("250");
    ASSERT_EQ(last, 1);
    EXPECT_EQ(stored(last), (std::vector<std::uint32_t>{refs[0], refs[1]}));
    // The closing pause let the stopping key pass and waited for another.
    ASSERT_EQ(waits().size(), 1u);
    EXPECT_EQ(found_lines(waits()[0]), 2);
    EXPECT_TRUE(console.script_done());
    EXPECT_FALSE(kbhit());
}

TEST_F(StoppedSearch, WithoutAHitTheStoppingKeyStaysWaiting) {
    page_count = 2;
    get_buffer(2);
    const auto shown_page = node_entry;
    console.key_after_polls(1, keys::F10);
    EXPECT_EQ(net("250"), -1);
    EXPECT_TRUE(waits().empty());
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getxch(), keys::F10);
    EXPECT_EQ(node_entry, shown_page);  // the page the list shows, read back
    EXPECT_EQ(FOUND, 0);
}

TEST_F(StoppedSearch, NothingFoundReadsTheListsPageBack) {
    page_count = 3;
    get_buffer(3);
    const auto shown_page = node_entry;
    EXPECT_EQ(net("999"), -1);
    EXPECT_EQ(node("250/99"), -1);
    EXPECT_EQ(node_entry, shown_page);
    EXPECT_EQ(page_count, 3u);
    EXPECT_TRUE(waits().empty());
}

// Net 250 only on page 1, then nine pages without it: pages looked at where they were read
// ahead, yet once the scan ends (at the last page or at a key) node_entry holds the page read last.
TEST_F(AddressSearch, TheLastPageReadIsInMemoryAfterTheScan) {
    auto entries = write_nodelist("Zone,2,Z,P,Zed_Z,1-1,300\nHost,100,Fill,P,Host_H,1-1,300\n" + plain_nodes(1, 30) +
                                  "Host,250,Net_250,P,Host_250,1-2,300\n");
    std::vector<IndexEntry> index = {entries.back()};
    while (index.size() < 9 * 32 + 20) index.push_back(entries[index.size() % 32]);
    write_index(index);
    open_set();
    ASSERT_EQ(MAX_PAGE, 10u);
    struct Case {
        const char* typed;
        bool by_node;
        int polls;            // the poll that finds a key; 0: none
        std::uint32_t last;  // the page read last
    };
    for (const Case& c : {Case{"250/0", true, 0, 10}, Case{"250", false, 0, 10}, Case{"250/0", true, 6, 5},
                          Case{"250", false, 9, 8}}) {
        found = {};
        waits().clear();
        if (c.polls > 0) console.key_after_polls(c.polls, keys::F10);
        console.key(keys::Enter);
        EXPECT_EQ(c.by_node ? node(c.typed) : net(c.typed), 0) << c.typed;
        EXPECT_EQ(waits().size(), 1u) << c.typed;
        const auto left = node_entry;
        get_buffer(c.last);
        EXPECT_EQ(left, node_entry) << c.typed << ", key at poll " << c.polls;
        EXPECT_TRUE(console.script_done()) << c.typed;
    }
}

TEST_F(AddressSearch, NetZeroNeverListsAllZeroSlots) {
    auto entries = write_nodelist("Zone,2,Z,P,Zed_Z,1-1,300\nHost,100,Fill,P,Host_H,1-1,300\n" + plain_nodes(1, 3));
    IndexEntry zero_net = entries.back();
    zero_net.address.net = 0;
    entries.insert(entries.begin(), zero_net);
    entries.pop_back();
    write_index(entries);  // page 1: four entries, then 28 all-zero slots
    open_set();
    console.keys({keys::Enter});
    const std::int16_t last = net("0");
    ASSERT_EQ(last, 0);
    EXPECT_EQ(found.refs[0], zero_net.node_ref);
    EXPECT_EQ(found_lines(waits().at(0)), 1);
    found = {};
    EXPECT_EQ(node("0/0"), -1);  // only all-zero slots: nothing stored, nothing shown
    EXPECT_EQ(waits().size(), 1u);
}

TEST_F(AddressSearch, ADuplicateSkipsTheRestOfItsPage) {
    auto entries = write_nodelist("Zone,2,Z,P,Zed_Z,1-1,300\nHost,100,Fill,P,Host_H,1-1,300\n" + plain_nodes(1, 80) +
                                  "Host,250,Net_250,P,Host_250,1-2,300\n" + plain_nodes(1, 5));
    std::vector<IndexEntry> fill(entries.begin(), entries.begin() + 82), hits(entries.begin() + 82, entries.end());
    // Page 1: A B; page 2: C A D; page 3: E. D follows the duplicate on its page.
    std::vector<IndexEntry> index = {hits[0], hits[1]};
    index.insert(index.end(), fill.begin(), fill.begin() + 30);
    index.insert(index.end(), {hits[2], hits[0], hits[3]});
    index.insert(index.end(), fill.begin() + 30, fill.begin() + 59);
    index.push_back(hits[4]);
    write_index(index);
    open_set();
    console.keys({keys::Enter});
    const std::int16_t last = net("250");
    ASSERT_EQ(last, 3);
    EXPECT_EQ(stored(last), (std::vector<std::uint32_t>{hits[0].node_ref, hits[1].node_ref, hits[2].node_ref,
                                                        hits[4].node_ref}));
    EXPECT_EQ(stored_pages(last), (std::vector<std::uint32_t>{1, 1, 2, 3}));
    EXPECT_EQ(found_lines(waits().at(0)), 4);
}

// 250 points of 2:250/12, one line each: the net search and the node search see the same hits.
class ManyHits : public AddressSearch {
protected:
    void SetUp() override {
        AddressSearch::SetUp();
        std::string text = "Zone,2,Z,P,Zed_Z,1-1,300\nHost,250,Net_250,P,Host_250,1-2,300\n" +
                           node_line("", 12, "Boss", "P", "Bo_Boss", "1-3");
        for (int p = 1; p <= 250; ++p) text += "Point," + std::to_string(p) + ",Pt,P,Po_Int,1-4,300\n";
        entries = write_nodelist(text);
        points.assign(entries.begin() + 3, entries.end());
    }
    std::vector<IndexEntry> entries, points;
};

TEST_F(ManyHits, TwoHundredFiftyHitsStoreOneHundredNinetyNineAndShowAll) {
    write_index(points);
    open_set();
    for (int i = 0; i < 16; ++i) console.key(keys::Enter);  // 15 full screens and the closing pause
    const std::int16_t last = node("250/12");
    ASSERT_EQ(last, FOUND_MAX - 1);
    for (int i = 0; i < FOUND_MAX; ++i) {
        ASSERT_EQ(found.refs[i], points[i].node_ref) << i;
        ASSERT_EQ(found.pages[i], static_cast<std::uint32_t>(i / 32 + 1)) << i;
    }
    EXPECT_EQ(found.refs[FOUND_MAX], 0u);
    ASSERT_EQ(waits().size(), 16u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(found_lines(waits()[i]), 16) << i;
    EXPECT_EQ(found_lines(waits()[15]), 10);
    EXPECT_EQ(found_row(waits()[15], 9).substr(0, 21), " 2:250/12.250 Po Int ");
    EXPECT_TRUE(console.script_done());

    // Grey + cycles through the 199 stored: past the last comes the first again.
    act_search_win();
    found.last = last;
    found.current = move_search(found.refs.data(), found.pages.data(), 198, found.last, qm_colors);
    EXPECT_EQ(page_count, 7u);
    step_found(found, 1, qm_colors);
    EXPECT_EQ(found.current, 0);
    EXPECT_EQ(page_count, 1u);
    EXPECT_EQ(slot_node_ref(current_slot()), points[0].node_ref);
}

TEST_F(ManyHits, OnceFullTheNetSearchStopsTestingForDuplicates) {
    // 199 hits fill the buffer; page 8 then shows a repeat of the first hit and one more point.
    std::vector<IndexEntry> index(points.begin(), points.begin() + 199);
    while (index.size() < 7 * 32) index.push_back(IndexEntry{});
    index.push_back(points[0]);
    index.push_back(points[230]);
    write_index(index);
    open_set();
    auto lines_shown = [&] {
        int n = 0;
        for (std::size_t i = 0; i + 1 < waits().size(); ++i) n += 16;
        return n + found_lines(waits().back());
    };
    for (int i = 0; i < 13; ++i) console.key(keys::Enter);
    EXPECT_EQ(net("250"), FOUND_MAX - 1);
    EXPECT_EQ(lines_shown(), 201);  // both shown
    waits().clear();
    found = {};
    for (int i = 0; i < 13; ++i) console.key(keys::Enter);
    EXPECT_EQ(node("250/12"), FOUND_MAX - 1);
    EXPECT_EQ(lines_shown(), 199);  // the repeat is caught, and the point after it skipped
    EXPECT_EQ(found.refs[FOUND_MAX], 0u);
}

TEST_F(AddressSearch, WithoutAResultsWindowHitsAreStoredAndNothingIsShown) {
    near_misses();
    const Screen before = kit_screen();
    FOUND = 0;  // as when the window could not be opened
    const std::int16_t last =
        scan_index(found.refs.data(), found.pages.data(), 0, page_count, qm_colors,
                   [](const index_entry& e) { return e.net == 250 && e.node == 12; }, KeyTest::before_each_page,
                   DuplicateTest::always);
    EXPECT_EQ(last, 2);
    EXPECT_NE(found.refs[2], 0u);
    EXPECT_TRUE(waits().empty());  // no pause over a window that is not there
    EXPECT_EQ(kit_screen().cells, before.cells);
    EXPECT_EQ(whandle(), MAIN);
}

}  // namespace
}  // namespace mrl::test
