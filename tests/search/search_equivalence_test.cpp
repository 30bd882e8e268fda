// The five searches against the plain scans they replace: every line read and examined, every
// slot decoded and tested. The same result, the same screens at every pause, the same found
// buffer, on made-up sets full of awkward bytes and on the set of a real nodelist.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "nodelist/index_page.h"
#include "nodelist/node_text.h"
#include "support/scan_data.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "platform/text.h"
#include "search/address_search.h"
#include "search/found_buffer.h"
#include "search/results.h"
#include "search/search_fixture.h"
#include "search/str_pos.h"
#include "search/sysop_search.h"
#include "search/text_search.h"
#include "tables/state.h"

namespace mrl::test {
namespace {

using qmfiles::IndexEntry;

// --- the plain scans ---

// Every line read and taken apart, as the phone and board searches do it.
std::int16_t plain_text_search(const char* text, int field_number, bool board, const std::uint8_t* colors) {
    if (Nd) Nd->seek(0);
    const bool shown = open_found_window(colors) != 0;
    if (shown) wgotoxy(0, 0);
    kbflush();
    int hits = 0;
    char line[100];
    char fields[100];
    while (!kbhit()) {
        if (!Nd || !Nd->gets(line, sizeof line)) break;
        if (line[0] == ';') continue;
        if (line[0] != ',') str_delete(line, 0, pos(line, ','));
        std::strcpy(fields, line);
        char* rest = nullptr;
        char* field = strtok_r(fields, ",", &rest);
        for (int n = field_number; field && --n > 0;) field = strtok_r(nullptr, ",", &rest);
        if (field == nullptr) continue;
        if (board) strchg(field, '_', ' ');
        if (str_pos(text, field, board ? 1 : 0) == -1) continue;
        ++hits;
        if (!shown) continue;
        for (int i = 0; i < 3; ++i) str_delete(line, 0, pos(line, ','));
        strchg(line, '_', ' ');
        blank_inner_returns(line);
        line[std::strcspn(line, "\r\n")] = '\0';
        strsetsz(line, 76);
        display_a_line(line);
        if (hits % 15 == 0) {
            pause_screen(colors);
            wgotoxy(0, 0);
        }
    }
    if (hits > 0 && shown) pause_screen(colors);
    kbflush();
    close_found_window();
    return static_cast<std::int16_t>(hits > SHRT_MAX ? SHRT_MAX : hits);
}

std::int16_t plain_tele(const char* text, const std::uint8_t* colors) { return plain_text_search(text, 5, false, colors); }

// The sysop search with every slot decoded and tested.
std::int16_t plain_sysop_search(char* text, std::uint32_t* refs, std::uint32_t* pages, const std::uint8_t* colors) {
    const std::uint32_t noted = page_count;
    open_found_window(colors);
    strtrim(text);
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    auto cut = [](const char* s, char (&word)[26]) {
        const std::size_t len = std::strcspn(s, " ");
        const std::size_t kept = len < 25 ? len : 25;
        std::memcpy(word, s, kept);
        word[kept] = '\0';
        s += len;
        while (*s == ' ') ++s;
        return s;
    };
    char first[26] = {}, second[26] = {};
    enum { word, pair, initial } mode = word;
    const char* compared = first;
    if (std::strchr(text, ' ')) {
        cut(cut(text, first), second);
        mode = pair;
        compared = second;
    } else {
        cut(text, first);
    }
    const char letter = compared[0];
    if (std::strlen(compared) == 1) mode = initial;
    auto hit = [&](const index_entry& e) {
        if (mode == initial) return e.name[0] == letter;
        char name[16];
        std::memcpy(name, e.name, sizeof name);
        name[15] = '\0';
        strtrim(name);
        if (mode == word) return str_pos(first, name, 1) != -1;
        char name_first[26] = {}, name_second[26] = {};
        cut(cut(name, name_first), name_second);
        return str_pos(second, name_first, 1) != -1 && str_pos(first, name_second, 1) != -1;
    };
    return scan_index(refs, pages, 0, noted, colors, hit, KeyTest::after_each_page, DuplicateTest::always);
}

std::int16_t plain_address_search(std::uint16_t net, int node, std::uint32_t* refs, std::uint32_t* pages,
                                  const std::uint8_t* colors) {
    const std::uint32_t noted = page_count;
    open_found_window(colors);
    return scan_index(
        refs, pages, 0, noted, colors, [&](const index_entry& e) { return e.net == net && (node < 0 || e.node == node); },
        KeyTest::before_each_page, node < 0 ? DuplicateTest::while_room : DuplicateTest::always);
}

// --- what a search leaves behind ---

struct Outcome {
    int result = 0;
    std::vector<Screen> screens;  // at every wait for a key
    std::vector<std::uint32_t> refs, pages;
    std::array<std::uint8_t, PAGE_SIZE> page{};
};

class SameResults : public SearchTest {
protected:
    // A nodelist as it stands (no line ends changed) and an index of `entries`.
    void open(const std::string& nodelist, const std::vector<IndexEntry>& entries) {
        write_file("NODELIST.001", nodelist);
        write_index(entries);
        open_set();
    }

    // Runs `search` with a console of its own, a key for every pause it could make.
    Outcome outcome(const std::function<int(std::uint32_t*, std::uint32_t*)>& search, int keys) {
        ScriptedConsole own;
        for (int i = 0; i < keys; ++i) own.key(keys::Enter);
        set_console(&own);
        waits().clear();
        Outcome o;
        o.refs.assign(FOUND_MAX + 1, 0);
        o.pages.assign(FOUND_MAX + 1, 0);
        page_count = 1;
        get_buffer(1);
        o.result = search(o.refs.data(), o.pages.data());
        o.screens = waits();
        o.page = node_entry;
        set_console(&console);
        return o;
    }

    // Both ways, and the difference described when there is one.
    void expect_same(const std::string& what, const std::function<int(std::uint32_t*, std::uint32_t*)>& fast,
                     const std::function<int(std::uint32_t*, std::uint32_t*)>& plain, int keys) {
        const Outcome want = outcome(plain, keys);
        const Outcome got = outcome(fast, keys);
        ASSERT_EQ(got.result, want.result) << what;
        ASSERT_EQ(got.screens.size(), want.screens.size()) << what;
        for (std::size_t i = 0; i < want.screens.size(); ++i)
            for (int r = 0; r < 16; ++r)
                ASSERT_EQ(found_row(got.screens[i], r), found_row(want.screens[i], r)) << what << ", pause " << i << ", row " << r;
        for (std::size_t i = 0; i < want.screens.size(); ++i)
            ASSERT_TRUE(got.screens[i].cells == want.screens[i].cells) << what << ", pause " << i;
        ASSERT_EQ(got.refs, want.refs) << what;
        ASSERT_EQ(got.pages, want.pages) << what;
        ASSERT_EQ(got.page, want.page) << what << ": the page left in node_entry";
        ++compared;
        found += !want.screens.empty();  // a closing pause: something was listed
    }

    void text_searches(const std::vector<std::string>& queries, int keys) {
        for (const std::string& q : queries) {
            expect_same("F5 \"" + q + "\"", [&](auto*, auto*) { return search_tele(q.c_str(), qm_colors); },
                        [&](auto*, auto*) { return plain_text_search(q.c_str(), 5, false, qm_colors); }, keys);
            expect_same("F6 \"" + q + "\"", [&](auto*, auto*) { return search_board(q.c_str(), qm_colors); },
                        [&](auto*, auto*) { return plain_text_search(q.c_str(), 2, true, qm_colors); }, keys);
        }
    }

    void sysop_searches(const std::vector<std::string>& queries, int keys) {
        for (const std::string& q : queries) {
            std::string a = q, b = q;
            a.resize(40, '\0');
            b.resize(40, '\0');
            expect_same("F7 \"" + q + "\"", [&](auto* refs, auto* pages) { return search_user(a.data(), refs, pages, 0, qm_colors); },
                        [&](auto* refs, auto* pages) { return plain_sysop_search(b.data(), refs, pages, qm_colors); }, keys);
        }
    }

    void address_searches(const std::vector<std::pair<int, int>>& nets_nodes, int keys) {
        for (const auto& net_node : nets_nodes) {
            const int net = net_node.first, node = net_node.second;
            std::string text = std::to_string(net) + (node >= 0 ? "/" + std::to_string(node) : "");
            std::string typed = text;
            auto fast = [&](std::uint32_t* refs, std::uint32_t* pages) -> int {
                typed = text;
                return node >= 0 ? search_node(typed.data(), refs, pages, 0, qm_colors)
                                 : search_net(typed.data(), refs, pages, 0, qm_colors);
            };
            expect_same((node >= 0 ? "F3 " : "F4 ") + text, fast,
                        [&](auto* refs, auto* pages) { return plain_address_search(static_cast<std::uint16_t>(net), node, refs, pages, qm_colors); },
                        keys);
        }
    }

    int compared = 0, found = 0;
};

// Sysop names with blanks around and inside, lower case, NULs inside, 15 bytes and more, and
// words that would run into the address bytes after the name field.
std::vector<IndexEntry> made_up_entries(ScanRng& r, std::size_t nodelist_size, int count) {
    const char* parts[] = {"SMITH", "smith", "John", "JOHN", "ann", "Goldsmith", "Mary", "S", "J", "AB", "AAB"};
    std::vector<IndexEntry> entries;
    for (int i = 0; i < count; ++i) {
        IndexEntry e;
        e.node_ref = r.chance(20) ? 0 : static_cast<std::uint32_t>(r.below(static_cast<int>(nodelist_size)) / 7 * 7);
        for (int w = r.below(4); w >= 0; --w) {
            if (r.chance(4)) e.name += ' ';
            e.name += parts[r.below(11)];
            e.name += r.chance(6) ? "  " : " ";
        }
        if (r.chance(10)) e.name[static_cast<std::size_t>(r.below(static_cast<int>(e.name.size())))] = '\0';
        if (r.chance(8)) e.name = std::string(static_cast<std::size_t>(r.below(16)), 'X') + "SMITH";
        e.address = {static_cast<std::uint16_t>(r.below(3)), static_cast<std::uint16_t>(r.below(5)),
                     static_cast<std::uint16_t>(r.below(7)), static_cast<std::uint16_t>(r.below(2))};
        entries.push_back(e);
    }
    return entries;
}

TEST_F(SameResults, MadeUpSets) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        const ScanData data = make_scan_data(seed, 2500, seed % 2 == 0);
        ScanRng r(seed);
        open(data.bytes, made_up_entries(r, data.bytes.size(), 700));
        text_searches(scan_queries(data, r, 25), 400);
        sysop_searches({"smith", "SMITH JOHN", "john smith", "  ann   mary  ", "s", "J S", "Ab", "aab", "XXXXXXXXXXXXSMITH",
                        "XXXXXXXXXXXSMITH", "mith", "", "   ", "Mary Ann Smith", "goldsmith ann", "n j"},
                       60);
        address_searches({{0, 0}, {1, 2}, {3, 6}, {4, 0}, {0, -1}, {2, -1}, {9, -1}}, 60);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(found, compared / 2);
}

TEST_F(SameResults, FieldsOnBothSidesOfThe64thCharacter) {
    // The text in every line, in the field compared or beside it: the field and the commas
    // around it stand at each place from the 50th to the 80th character, with runs of commas,
    // a keyword or none, and long lines cut into pieces.
    std::string nodelist;
    for (int at = 50; at <= 80; ++at)
        for (int kind = 0; kind < 4; ++kind) {
            std::string line = kind % 2 ? "Hub," : ",";
            line += "7," + std::string(static_cast<std::size_t>(at - 20), 'b') + ",Town,";
            line += kind >= 2 ? ",,Sysop_9600," : "Sysop,";
            line.resize(static_cast<std::size_t>(at), '_');
            line += kind == 3 ? ",1-9600-555" : "1-555-9600";
            line += ",9600,XA" + std::string(static_cast<std::size_t>(kind * 12), 'V') + ",9600\r\n";
            nodelist += line;
        }
    open(nodelist, {});
    text_searches({"9600", "555", "-96", "_9", "b_T", "bbbb", "BBB", "Sysop_", ",9", "XAV"}, 200);
    EXPECT_EQ(found, 5);  // the first three by phone, bbbb and BBB by board; the rest stand elsewhere
}

TEST_F(SameResults, AKeyDuringAScanStopsItBetweenBuffersOfLinesPassedOver) {
    // Lines without the text fill far more than one buffer; the only one with it comes last.
    std::string nodelist;
    for (int i = 0; i < 20000; ++i) nodelist += ",1,Board,Place,Sysop_Name,1-555-0000,9600\r\n";
    nodelist += ",2,Last_Board,Place,Sysop_Name,1-555-9999,9600\r\n";
    open(nodelist, {});
    // Polls: one as the window opens, one before the first line; the third finds the key,
    // long before the last line, as when every line is read.
    for (auto search : {&search_tele, &plain_tele}) {
        console.key_after_polls(3, keys::F10);
        EXPECT_EQ(search("9999", qm_colors), 0);
        EXPECT_FALSE(kbhit());
        EXPECT_TRUE(console.script_done());
    }
    console.key(keys::Enter);
    EXPECT_EQ(search_tele("9999", qm_colors), 1);  // without a key the scan reaches it
}

TEST_F(SameResults, TheRealNodelist) {
    const std::string bytes = mrl::test::shared_data_bytes("NODELIST.362");
    if (bytes.empty()) GTEST_SKIP() << "the real nodelists are not here (" << mrl::test::shared_data_where() << ")";
    auto entries = qmfiles::parse_nodelist(bytes, 0, qmfiles::first_zone(bytes)).entries;
    qmfiles::sort_index(entries);
    open(bytes, entries);

    std::vector<std::string> texts = {"-555-", "1-", "(", "9514", "9600", "bbs", "the", "user's heaven", " ", "zzzq", ""};
    std::vector<std::string> names = {"", "S", "smith", "john smith", "JOHN S", "mary ann", "Lawrence", "a", "ab", "  ed  "};
    std::vector<std::pair<int, int>> addresses = {{0, 0}, {106, -1}, {1, -1}};
    for (std::size_t i = 0; i < entries.size(); i += entries.size() / 12) {
        const IndexEntry& e = entries[i];
        names.push_back(e.name);
        names.push_back(e.name.substr(e.name.find(' ') + 1) + " " + e.name.substr(0, e.name.find(' ')));
        names.push_back(e.name.substr(0, 4));
        addresses.push_back({e.address.net, e.address.node});
        addresses.push_back({e.address.net, -1});
        char text[NODE_TEXT_SIZE] = {};
        get_node(e.node_ref, text);
        std::string s = text;
        texts.push_back(s.substr(0, std::min<std::size_t>(s.find(','), 9)));  // a board's start
        const std::size_t dash = s.rfind('-');
        if (dash != std::string::npos) texts.push_back(s.substr(dash, 5));  // a phone's end
    }
    const int keys = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) / 15 + 20;
    text_searches(texts, keys);
    sysop_searches(names, keys);
    address_searches(addresses, keys);
    EXPECT_GT(found, compared / 2);
}

}  // namespace
}  // namespace mrl::test
