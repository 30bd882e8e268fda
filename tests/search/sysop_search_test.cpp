// F7: the prepared text, the word, name-pair and initial matches, and the scan's key test.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "search/found_buffer.h"
#include "search/search_fixture.h"
#include "search/sysop_search.h"
#include "tables/state.h"

namespace mrl::test {
namespace {

using qmfiles::IndexEntry;

// Stored names as the index holds them (the writers' own order is not used: the index is
// written in the order given).
const char* const NAMES[] = {
    "Smith John",        // 0
    "Smithers Johnson",  // 1
    "Goldsmith Ann",     // 2
    "smith lower",       // 3
    "Sysop",             // 4: one word
    "Annette Maryland",  // 5
    "Mary Ann",          // 6
    "  Smith   John  ",  // 7: blanks around and between
    "Jones Sam",         // 8
};
constexpr int NAME_COUNT = sizeof NAMES / sizeof NAMES[0];

class SysopSearch : public SearchTest {
protected:
    // One node per stored name, in the order of NAMES, then one for each of `extra`.
    void write_names(const std::vector<std::string>& extra = {}) {
        const int n = NAME_COUNT + static_cast<int>(extra.size());
        auto entries = write_nodelist("Zone,2,Z,P,Zed_Z,1-1,300\nHost,100,Fill,P,Host_H,1-1,300\n" + plain_nodes(1, n));
        entries.erase(entries.begin(), entries.begin() + 2);
        for (int i = 0; i < n; ++i) entries[i].name = i < NAME_COUNT ? NAMES[i] : extra[i - NAME_COUNT];
        refs.clear();
        for (const auto& e : entries) refs.push_back(e.node_ref);
        write_index(entries);
        open_set();
    }
    // The NAMES indices found by `text` (fewer than 16), in the order found.
    std::vector<int> found_names(const std::string& text) {
        found = {};
        waits().clear();
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back('\0');
        console.key(keys::Enter);  // the closing pause, when one comes
        const std::int16_t last = search_user(buf.data(), found.refs.data(), found.pages.data(), 0, qm_colors);
        prepared = buf.data();
        EXPECT_EQ(waits().size(), last >= 0 ? 1u : 0u) << text;
        EXPECT_EQ(console.script_done(), last >= 0) << text;
        console = ScriptedConsole{};  // drop the Enter that no pause took
        std::vector<int> names;
        for (int i = 0; i <= last; ++i)
            for (int k = 0; k < static_cast<int>(refs.size()); ++k)
                if (refs[k] == found.refs[i]) names.push_back(k);
        return names;
    }

    found_buffer found;
    std::vector<std::uint32_t> refs;
    std::string prepared;
};

TEST_F(SysopSearch, Modes) {
    write_names();
    struct Case {
        const char* text;
        std::vector<int> names;
    } cases[] = {
        {"SMITH", {0, 1, 2, 3, 7}},        // a word anywhere in the name, any case
        {"smith", {0, 1, 2, 3, 7}},        // typed case plays no part
        {"JOHN SMITH", {0, 1, 7}},         // the typed names in the other order
        {"  john smith  ", {0, 1, 7}},
        {"JOHN   SMITH", {0, 1, 7}},
        {"S", {0, 1, 4}},                  // an initial, exact: not "smith lower" nor the blank
        {"s", {0, 1, 4}},
        {"JOHN S", {0, 1, 4}},             // initial of the second word; the first is not used
        {"MARY ANN SMITH", {5}},           // the third word is ignored
        {"SYSOP SYSOP", {}},               // a one-word name never matches two words
        {"SYSOP", {4}},
        {"", {}},
        {"   ", {}},
        {"NOBODY", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(found_names(c.text), c.names) << "'" << c.text << "'";
}

TEST_F(SysopSearch, PreparesTheTextInPlace) {
    write_names();
    found_names("  john smith \t");
    EXPECT_EQ(prepared, "JOHN SMITH");
}

TEST_F(SysopSearch, WordsLongerThanTwentyFiveAreCut) {
    write_names();
    // 32 characters, as many as the prompt takes: cut to 25, so nothing overruns and nothing
    // matches a name of at most 15.
    EXPECT_EQ(found_names("ABCDEFGHIJKLMNOPQRSTUVWXYZ123456"), std::vector<int>{});
    EXPECT_EQ(found_names("ABCDEFGHIJKLMNOPQRSTUVWXYZ12345 ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::vector<int>{});
}

TEST_F(SysopSearch, TwentyHitsPauseAfterSixteen) {
    write_names(std::vector<std::string>(20, "Zed Hit"));
    console.keys({keys::Enter, keys::Enter});
    found = {};
    char text[] = "ZED";
    EXPECT_EQ(search_user(text, found.refs.data(), found.pages.data(), 0, qm_colors), 19);
    ASSERT_EQ(waits().size(), 2u);
    EXPECT_EQ(found_lines(waits()[0]), 16);
    EXPECT_EQ(found_lines(waits()[1]), 4);
    EXPECT_TRUE(shows_pause(waits()[1]));
    EXPECT_EQ(found.refs[0], refs[NAME_COUNT]);  // entry 0 is the first hit, in index order
    EXPECT_EQ(found.pages[19], 1u);
}

TEST_F(SysopSearch, FindsSlotZeroAndSlotThirtyOne) {
    auto entries = write_nodelist("Zone,2,Z,P,Zed_Z,1-1,300\nHost,100,Fill,P,Host_H,1-1,300\n" + plain_nodes(1, 69));
    entries.erase(entries.begin(), entries.begin() + 2);
    for (auto& e : entries) e.name = "Filler Name";
    entries[31].name = "Quist Ann";
    entries[32].name = "Quist Bob";
    write_index(entries);
    open_set();
    console.keys({keys::Enter});
    char text[] = "quist";
    ASSERT_EQ(search_user(text, found.refs.data(), found.pages.data(), 0, qm_colors), 1);
    EXPECT_EQ(found.refs[0], entries[31].node_ref);
    EXPECT_EQ(found.refs[1], entries[32].node_ref);
    EXPECT_EQ(found.pages[0], 1u);
    EXPECT_EQ(found.pages[1], 2u);
}

// 400 pages, far more than one read ahead: the word on every third page (in a slot that moves
// from first to last), so that pages passed over between hits end anywhere, also where a block
// read ahead ends. Found on each of them, in order, and on no other.
TEST_F(SysopSearch, FindsTheWordOnEveryPageItIsOnAcrossReadAheadBlocks) {
    auto entries = write_nodelist("Zone,2,Z,P,Zed_Z,1-1,300\nHost,100,Fill,P,Host_H,1-1,300\n" + plain_nodes(1, 140));
    IndexEntry filler = entries[0];
    filler.name = "Bob Filler";
    std::vector<IndexEntry> index(400 * 32, filler);
    std::vector<std::uint32_t> want_refs, want_pages;
    for (std::uint32_t page = 1; page <= 400; ++page) {
        if (page % 3 != 0 && page != 1 && page != 400) continue;
        IndexEntry hit = entries[2 + want_refs.size()];
        hit.name = "Bob Zqxwv";
        index[(page - 1) * 32 + (page * 5) % 32] = hit;
        want_refs.push_back(hit.node_ref);
        want_pages.push_back(page);
    }
    ASSERT_LT(want_refs.size(), static_cast<std::size_t>(FOUND_MAX));
    write_index(index);
    open_set();
    ASSERT_EQ(MAX_PAGE, 400u);
    for (const char* typed : {"zqxwv", "Zqxwv Bob"}) {  // as a word, and as a pair looked for by its longer word
        found = {};
        for (std::size_t i = 0; i <= want_refs.size() / 16; ++i) console.key(keys::Enter);
        std::string text = typed;
        const std::int16_t last = search_user(text.data(), found.refs.data(), found.pages.data(), 0, qm_colors);
        ASSERT_EQ(last + 1, static_cast<int>(want_refs.size())) << typed;
        EXPECT_EQ(std::vector<std::uint32_t>(found.refs.begin(), found.refs.begin() + last + 1), want_refs) << typed;
        EXPECT_EQ(std::vector<std::uint32_t>(found.pages.begin(), found.pages.begin() + last + 1), want_pages) << typed;
        EXPECT_TRUE(console.script_done()) << typed;
    }
}

TEST_F(SysopSearch, PageOneIsExaminedEvenWithAKeyWaiting) {
    // Five hits on page 1 (the Smiths of NAMES), one on page 2.
    std::vector<std::string> extra(30, "Filler Name");
    extra.push_back("Smith Late");
    write_names(extra);
    console.typeahead(keys::F10).key(keys::Enter);
    char text[] = "SMITH";
    // The key test comes after each page: page 1 is listed, then the scan stops.
    EXPECT_EQ(search_user(text, found.refs.data(), found.pages.data(), 0, qm_colors), 4);
    EXPECT_EQ(found.pages[4], 1u);
    // The closing pause let F10 pass and took the Enter.
    EXPECT_EQ(waits().size(), 1u);
    EXPECT_TRUE(console.script_done());
    EXPECT_FALSE(kbhit());
}

TEST_F(SysopSearch, NothingFoundLeavesTheStoppingKeyWaiting) {
    write_names(std::vector<std::string>(40, "Zed Hit"));
    console.key_after_polls(1, keys::F10);
    char text[] = "NOBODY";
    EXPECT_EQ(search_user(text, found.refs.data(), found.pages.data(), 0, qm_colors), -1);
    EXPECT_TRUE(waits().empty());
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(FOUND, 0);
}

}  // namespace
}  // namespace mrl::test
