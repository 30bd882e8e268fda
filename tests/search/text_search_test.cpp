// F5 and F6 over the raw nodelist: the field compared, keyword and comment lines, long lines,
// the lines shown, their pauses, and the keys discarded at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "search/search_fixture.h"
#include "search/text_search.h"
#include "tables/state.h"

namespace mrl::test {
namespace {

class TextSearch : public SearchTest {
protected:
    void use(const std::string& nodelist, const qmfiles::SetExtras& extras = {}) {
        write_set(qmfiles::crlf(nodelist), extras, "");
        open_set();
        waits().clear();
    }
    // The rows of the one screen of results shown at the closing pause.
    std::vector<std::string> rows_at_pause(std::size_t pause = 0) const {
        std::vector<std::string> rows;
        if (pause >= waits().size()) return rows;
        for (int r = 0; r < 16; ++r) {
            std::string row = found_row(waits()[pause], r);
            if (row.find_first_not_of(' ') != std::string::npos) rows.push_back(row);
        }
        return rows;
    }
    std::int16_t tele(const char* text) { return search_tele(text, qm_colors); }
    std::int16_t board(const char* text) { return search_board(text, qm_colors); }
};

const std::string NODELIST =
    ";A Nodelist for tests: 1-555-129 in a comment\n"
    "Zone,2,Zone_Two,Europe,Zed_Sysop,1-555-100,9600,CM\n"
    "Region,24,Region_24,Germany,Reg_Sysop,1-555-240,9600\n"
    "Host,250,Net_250_Host,Big_City,Host_Sysop,1-555-250,9600,XA\n"
    "Hub,1,Hub_One,Big_City,Hub_Sysop,1-555-123,9600\n"
    ",2,Some_BBS,Big_City,John_Smith,1-555-555-012,9600,XA\n"
    "Pvt,3,Private_One,Big_City,Pat_Private,-Unpublished-,300\n"
    "Hold,4,Held_Board,Small_Town,Hal_Held,1-555-129,2400\n"
    "Down,5,Down_Board,Small_Town,Dan_Down,1-555-213,2400\n"
    ",6,Gap_BBS,Town,,1-555-777,9600,XA\n"
    ",7,Last_Board,Last_Town,Lee_Last,1-555-999,9600";  // no line end before the file ends

TEST_F(TextSearch, PhoneIsFieldFiveAnywhereInIt) {
    use(NODELIST);
    console.key(keys::Enter);
    EXPECT_EQ(tele("555-12"), 2);  // Hub 1-555-123 and Hold 1-555-129, not 1-555-213
    const auto rows = rows_at_pause();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], " " + std::string("Hub One,Big City,Hub Sysop,1-555-123,9600") + std::string(35, ' ') + " ");
    EXPECT_EQ(rows[1].substr(0, 44), " Held Board,Small Town,Hal Held,1-555-129,24");
    EXPECT_TRUE(shows_pause(waits()[0]));
    EXPECT_TRUE(console.script_done());
}

struct Count {
    const char* text;
    bool board;
    int hits;
    const char* why;
};

TEST_F(TextSearch, WhatMatches) {
    use(NODELIST);
    const Count cases[] = {
        {"(206)", false, 0, "parentheses in no phone field"},
        {"1-555-1", false, 3, "zone, hub, hold"},
        {"-Unpublished-", false, 1, "a Pvt line like any other"},
        {"1-555-240", false, 1, "a Region line like any other"},
        {"1-555-213", false, 1, "a Down line like any other"},
        {"1-555-777", false, 0, "the empty field before it moves the phone to field 4"},
        {"9600", false, 1, "... and the speed into field 5"},
        {"1-555-999", false, 1, "the last line, without its line end"},
        {"1-555-55", false, 1, "the comment line is passed over"},
        {"", false, 0, "an empty text never matches"},
        {"big city", true, 0, "the place is not the board"},
        {"some bbs", true, 1, "underscores as blanks, case ignored"},
        {"SOME BBS", true, 1, "underscores as blanks, case ignored"},
        {"Board", true, 3, "Held, Down, Last"},
        {"net 250", true, 1, "a Host line like any other"},
        {"", true, 0, "an empty text never matches"},
    };
    for (const Count& c : cases) {
        waits().clear();
        if (c.hits > 0) console.key(keys::Enter);
        EXPECT_EQ(c.board ? board(c.text) : tele(c.text), c.hits) << "'" << c.text << "': " << c.why;
        EXPECT_EQ(waits().size(), c.hits > 0 ? 1u : 0u) << c.text;
        EXPECT_TRUE(console.script_done()) << c.text;
    }
}

TEST_F(TextSearch, ShowsSeventySixColumnsFromTheBoardOn) {
    use(node_line("Zone", 2, "Zone", "Europe", "Zed", "1-1") +
        node_line("", 9, "Some_BBS", "Big_City", "John_Smith", "1-555-555-012", "9600",
                  "XA,V32B,V42B,CM,MNP,ZYX,IBN:long.host.name.example,ITN,INA:x.example.org"));
    console.key(keys::Enter);
    EXPECT_EQ(tele("555-555"), 1);
    const std::string full = "Some BBS,Big City,John Smith,1-555-555-012,9600,XA,V32B,V42B,CM,MNP,ZYX,IBN:long.host";
    const std::string row = found_row(waits().at(0), 0);
    EXPECT_EQ(row, " " + full.substr(0, 76) + " ");
    EXPECT_EQ(found_row(waits()[0], 1), std::string(78, ' '));  // the line end moved on one row only
}

TEST_F(TextSearch, ALongLineIsExaminedInPiecesOfNinetyNine) {
    // 130 characters: the first 99 end inside the flags; the other 31 read as a line of their
    // own, whose first field is taken for a keyword.
    std::string line = ",8,Long_Board,Long_Town,Lou_Long,1-555-888,9600,XA";
    while (line.size() < 99) line += ",CM";
    line.resize(99);
    const std::string piece = "JUNK,N,B,P,S,555-PIECE-00000000";
    ASSERT_EQ(piece.size(), 31u);
    use(node_line("Zone", 2, "Zone", "Europe", "Zed", "1-1") + line + piece + "\n");
    console.key(keys::Enter);
    EXPECT_EQ(tele("1-555-888"), 1);
    console.key(keys::Enter);
    waits().clear();
    EXPECT_EQ(tele("555-PIECE"), 1);
    EXPECT_EQ(rows_at_pause().at(0).substr(0, 26), " B,P,S,555-PIECE-00000000 ");
    waits().clear();
    EXPECT_EQ(board("junk"), 0);  // the keyword was removed
}

TEST_F(TextSearch, FifteenLinesAScreen) {
    for (int hits : {15, 16}) {
        SCOPED_TRACE(hits);
        use(node_line("Zone", 2, "Zone", "Europe", "Zed", "1-1") + plain_nodes(100, hits));
        console.keys({keys::Enter, keys::Enter});
        EXPECT_EQ(tele("1-555-1"), hits);
        ASSERT_EQ(waits().size(), 2u);
        EXPECT_EQ(rows_at_pause(0).size(), 15u);
        EXPECT_EQ(rows_at_pause(0).back().substr(0, 9), " Board 11");  // row 14: node 114
        EXPECT_EQ(found_row(waits()[0], 15), std::string(78, ' '));
        EXPECT_EQ(rows_at_pause(1).size(), hits == 16 ? 1u : 0u);
        EXPECT_TRUE(shows_pause(waits()[1]));
        wcloseall();
    }
}

TEST_F(TextSearch, NodesOnlyInThePrivateListsAreNotFound) {
    qmfiles::SetExtras extras;
    extras.private_list = qmfiles::text_list_bytes({"Host,900,Private_Net,Hidden,Ivy_Private,1-999-000,9600"});
    extras.point_list = qmfiles::text_list_bytes({"Boss,2:250/1", "Point,1,Point_Board,Hidden,Pete_Point,1-999-001,9600"});
    extras.added = "2:250/77,Added_Board,Hidden,Ada_Added,1-999-002,9600\n";
    use(NODELIST, extras);
    console.key(keys::Enter);
    EXPECT_EQ(tele("1-999"), 0);
    EXPECT_EQ(board("hidden"), 0);
    EXPECT_EQ(board("board"), 3);  // Held, Down, Last; not Point_Board nor Added_Board
}

TEST_F(TextSearch, KeysAreDiscardedAtTheEnd) {
    use(NODELIST);
    // A key waiting before the call is discarded when the window opens; one that arrives during
    // the scan stops it, and the closing pause lets it pass. Polls: one as the window opens,
    // then one before each line, so the comment, Zone and Region lines are read, Host not.
    console.typeahead(keys::F10).key_after_polls(5, keys::F10).key(keys::Enter);
    EXPECT_EQ(tele("1-555-"), 2);
    EXPECT_EQ(waits().size(), 1u);
    EXPECT_TRUE(console.script_done());
    // Stopped before anything was found: no pause, and the key does not reach the caller.
    console.key_after_polls(2, keys::F10);
    EXPECT_EQ(tele("1-555-"), 0);
    EXPECT_FALSE(kbhit());
    EXPECT_TRUE(console.script_done());
    EXPECT_EQ(FOUND, 0);
}

TEST_F(TextSearch, TheListIsNotMoved) {
    use(NODELIST);
    const auto page = node_entry;
    const std::uint32_t at = page_count;
    console.key(keys::Enter);
    EXPECT_EQ(board("board"), 3);
    EXPECT_EQ(node_entry, page);
    EXPECT_EQ(page_count, at);
    EXPECT_EQ(whandle(), USER);  // the caller brings the main screen back
}

}  // namespace
}  // namespace mrl::test
