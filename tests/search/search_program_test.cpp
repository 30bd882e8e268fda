// The searches inside the whole program, and on a set built from a real nodelist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nodelist/index_page.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "search/address_search.h"
#include "search/found_buffer.h"
#include "search/search_fixture.h"
#include "search/sysop_search.h"
#include "search/text_search.h"
#include "tables/state.h"

namespace mrl::test {
namespace {

// The page of the index in `set_dir` that holds net/node, found by reading it as the program
// would; 0 when none does.
std::uint32_t page_holding(const std::string& set_dir, std::uint16_t net, std::uint16_t node) {
    Qm = BinaryStream::open(set_dir + "/USERLIST.QMX");
    if (!Qm) return 0;
    MAX_PAGE = static_cast<std::uint32_t>(Qm->size() / PAGE_SIZE - 1);
    std::uint32_t found_on = 0;
    for (std::uint32_t p = 1; p <= MAX_PAGE && !found_on; ++p) {
        get_buffer(p);
        for (int s = 0; s < SLOTS; ++s)
            if (entry_at(s).net == net && entry_at(s).node == node) found_on = p;
    }
    // The lookup above ran on the program's own globals, so they are reset before the program
    // under test starts from them.
    reset_state();
    return found_on;
}

// Runs the whole program on a two-page set whose target lies on page 2, so a scripted F10 can
// arrive before or after the scan reaches it.
class SearchInProgram : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        // 42 entries on two pages in the order of their sysops' names: 250/40, whose sysop
        // sorts last, lies on page 2.
        const std::string text = "Zone,2,Zone_Two,Europe,Aaron_Zone,1-555-100,9600,CM\n"
                                 "Host,250,Net_250,City,Aaron_Host,1-555-250,9600\n" +
                                 plain_nodes(1, 39) + node_line("", 40, "Last_Board", "City", "Zoe_Zulu", "1-555-40");
        set_dir = write_set(qmfiles::crlf(text));
        hit_page = page_holding(set_dir, 250, 40);
        // With the hit on page 1, the later check that page_count equals hit_page could pass
        // without the list having moved.
        ASSERT_GT(hit_page, 1u) << "the test wants its hit past page 1";
        videoinit();
    }
    std::string set_dir;
    std::uint32_t hit_page = 0;
};

TEST_F(SearchInProgram, F10StoppingAScanBeforeAnyHitEndsTheProgram) {
    // F10 comes at the first poll, before page 2 is reached. Without a hit there is no closing
    // pause to take the key, so it is left for the main screen, where it ends the program.
    console.idle(45).key(keys::F3).text("250/40").key(keys::Enter).key_after_polls(1, keys::F10);
    const RunResult r = run();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
}

TEST_F(SearchInProgram, F10StoppingAScanAfterAHitIsTakenByTheClosingPause) {
    // With hit_page 2 the key comes at the third poll, after the hit is listed; the closing pause
    // swallows it, so the run ends because the script runs out and not because of F10.
    console.idle(45).key(keys::F3).text("250/40").key(keys::Enter).key_after_polls(static_cast<int>(hit_page) + 1, keys::F10);
    console.key(keys::Esc);  // the closing pause waits for this one
    const RunResult r = run();
    EXPECT_FALSE(r.ended);
    EXPECT_TRUE(r.script_ended);
    EXPECT_TRUE(screen_shows(kit_screen(), " 2:250/40.0 "));
    EXPECT_EQ(page_count, hit_page);
}

// A set built from a real nodelist: the searches against what the nodelist itself says.
class RealNodelist : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        const std::string data = shared_data_dir();
        // GTEST_SKIP returns from SetUp at once and the test body is not run, so nothing below
        // needs to allow for absent data.
        if (data.empty()) GTEST_SKIP() << "the real nodelists (" << mrl::test::shared_data_where() << ") are not here";
        std::ifstream in(data + "/NODELIST.122", std::ios::binary);
        raw.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(raw.empty());
        qmfiles::SetExtras extras;
        write_set(raw, extras, "");
        entries = qmfiles::parse_nodelist(raw, 0, qmfiles::first_zone(raw)).entries;
        open_set();
        waits().clear();
    }
    // Node lines (comments and a Ctrl-Z tail left out) as the text searches see them.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        // Without a Ctrl-Z, find gives npos and substr keeps the whole text. Lines are split at
        // LF, so a CR stays on the end of its line.
        std::istringstream s(raw.substr(0, raw.find('\x1a')));
        for (std::string l; std::getline(s, l);)
            if (!l.empty() && l[0] != ';') out.push_back(l);
        return out;
    }
    std::set<std::uint32_t> refs_where(auto pred) const {
        // Sets are compared because hits come in index order and entries in file order.
        std::set<std::uint32_t> refs;
        for (const auto& e : entries)
            if (pred(e)) refs.insert(e.node_ref);
        return refs;
    }
    std::set<std::uint32_t> stored(std::int16_t last) const {
        // last is the index of the last hit, not a count: 1 gives two refs and -1 an empty set.
        return {found.refs.begin(), found.refs.begin() + (last + 1)};
    }
    void enough_keys() {
        for (int i = 0; i < 400; ++i) console.key(keys::Enter);
    }

    std::string raw;
    std::vector<qmfiles::IndexEntry> entries;
    found_buffer found;
};

TEST_F(RealNodelist, SysopByNamePair) {
    const auto wanted = refs_where([](const auto& e) { return e.name == "Jonson Christer"; });
    ASSERT_EQ(wanted.size(), 2u);
    console.key(keys::Enter);
    // A writable array, because search_user prepares its text in place. The names are typed in the
    // opposite order to the stored one, so this takes the pair match.
    char text[] = "christer jonson";
    const std::int16_t last = search_user(text, found.refs.data(), found.pages.data(), 0, qm_colors);
    EXPECT_EQ(stored(last), wanted);
    EXPECT_TRUE(console.script_done());
}

TEST_F(RealNodelist, NodeAndNet) {
    console.key(keys::Enter);
    char node_text[] = "201/111";
    std::int16_t last = search_node(node_text, found.refs.data(), found.pages.data(), 0, qm_colors);
    EXPECT_EQ(stored(last), refs_where([](const auto& e) { return e.address.net == 201 && e.address.node == 111; }));

    const auto net_refs = refs_where([](const auto& e) { return e.address.net == 201; });
    ASSERT_LT(net_refs.size(), 199u);
    found = {};
    enough_keys();
    char net_text[] = "201";
    last = search_net(net_text, found.refs.data(), found.pages.data(), 0, qm_colors);
    EXPECT_EQ(stored(last), net_refs);
}

TEST_F(RealNodelist, PhoneAndBoard) {
    const std::vector<std::string> all = lines();
    const int phone_lines = static_cast<int>(std::count_if(all.begin(), all.end(), [](const std::string& l) {
        return l.find(",46-8-53043088,") != std::string::npos;
    }));
    ASSERT_GT(phone_lines, 0);
    enough_keys();
    EXPECT_EQ(search_tele("46-8-53043088", qm_colors), phone_lines);

    // Boards holding "capital" in any case: the third comma field of the line.
    const int board_lines = static_cast<int>(std::count_if(all.begin(), all.end(), [](const std::string& l) {
        std::string board;
        std::istringstream fields(l);
        // A plain node line such as ,2,Some_BBS has an empty first field, so the three reads give
        // an empty text, 2 and Some_BBS.
        for (int i = 0; i < 3 && std::getline(fields, board, ',');) ++i;
        // tolower is undefined for negative values other than EOF, so bytes above 127 must pass as
        // unsigned char.
        std::transform(board.begin(), board.end(), board.begin(), [](unsigned char c) { return std::tolower(c); });
        return board.find("capital") != std::string::npos;
    }));
    ASSERT_GT(board_lines, 1);
    console = ScriptedConsole{};
    enough_keys();
    // The phone search has already shown the line looked for below; its screens must go, or they
    // could satisfy that check.
    waits().clear();
    EXPECT_EQ(search_board("Capital", qm_colors), board_lines);
    // One blank, 76 characters and the blank added in the comparison make up the 78 columns of a
    // row.
    const std::string shown =
        " " + std::string("Capital Net,Haninge,Christer Jonson,46-8-53043088,9600,V90C,CM,XX,MO,INA:bejo.dyndns.org,IBN")
                  .substr(0, 76);
    EXPECT_TRUE(std::any_of(waits().begin(), waits().end(), [&](const Screen& s) {
        for (int r = 0; r < 16; ++r)
            if (found_row(s, r) == shown + " ") return true;
        return false;
    }));
}

}  // namespace
}  // namespace mrl::test
