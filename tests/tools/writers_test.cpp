// The file writers, the nodelist parser and the set builder, read back with plain byte reads.
#include "writers/qm_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/files_support.h"
#include "tables/colour_set.h"

using namespace files_test;
using namespace qmfiles;
namespace fs = std::filesystem;

namespace {

// The range is half open: from is tested and to is not, so neighbouring ranges can share a bound,
// and an empty range counts as zero.
bool all_zero(const std::string& s, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (s[i] != '\0') return false;
    return true;
}

TEST(QmSys, FieldsAtTheirOffsets) {
    QmSys cfg;
    cfg.nodelist_path = "C:\\FD\\NODELIST\\";
    cfg.option_bits = 0xF7;
    // One colour is set and the others are left, which lets the test tell an overridden colour
    // from a default one.
    cfg.colours[mrl::LIST_BAR] = 0x70;
    std::string s = qm_sys_bytes(cfg);
    ASSERT_EQ(s.size(), 9752u);
    EXPECT_EQ(byte_at(s, 2056 + mrl::LIST_BAR), 0x70u);
    EXPECT_EQ(byte_at(s, 2056 + mrl::PROMPT), default_colours[mrl::PROMPT]);
    EXPECT_EQ(byte_at(s, 2235), 0xF7u);
    EXPECT_STREQ(s.c_str() + 6047, "C:\\FD\\NODELIST\\");
    // These ranges cover the bytes outside the colours at 2056 to 2068, the option byte at 2235
    // and the path at 6047, so a field written to a wrong offset shows up. The path has 15
    // characters, and its terminating zero falls into the last range.
    EXPECT_TRUE(all_zero(s, 0, 2056));
    EXPECT_TRUE(all_zero(s, 2069, 2235));
    EXPECT_TRUE(all_zero(s, 2236, 6047));
    EXPECT_TRUE(all_zero(s, 6047 + 15, 9752));
    EXPECT_EQ(byte_at(qm_sys_bytes({}), 2235), 0x08u);  // the clock on by default

    // the default colours are distinct where the screen needs contrast
    EXPECT_NE(default_colours[mrl::LIST_BAR], default_colours[mrl::LIST_TEXT]);  // bar against list text
    // The shift compares the high four bits, the background half of a text-mode colour byte; a
    // difference in the text colour alone would not pass.
    EXPECT_NE(default_colours[mrl::POPUP_FRAME] >> 4, default_colours[mrl::LIST_TEXT] >> 4);  // pop-ups stand out from the list
}

// Underscores separate words and empty words are dropped. The last word moves to the front, the
// others keep their order, and the result is cut to 15 characters. "joaquim_homrighausen" becomes
// "homrighausen joaquim": 12 letters, a blank and "jo" make 15. The cut doesn't trim, so a blank
// in 15th place stays.
TEST(SysopName, Stored) {
    struct Case {
        const char* field;
        const char* stored;
    } cases[] = {
        {"John_Smith", "Smith John"},
        {"John_Q_Public", "Public John Q"},
        {"Sysop", "Sysop"},
        {"", ""},
        {"_John__Smith_", "Smith John"},
        {"joaquim_homrighausen", "homrighausen jo"},  // case kept, cut to 15
        {"Bartholomew_Montgomery", "Montgomery Bart"},
        {"Jan_van_Dijk", "Dijk Jan van"},
        {"Russell_Gorton-Edwards", "Gorton-Edwards "},  // the 15th character is the blank
    };
    for (const auto& k : cases) EXPECT_EQ(stored_sysop_name(k.field), k.stored) << k.field;
}

TEST(Userlist, PagesSlotsAndOrder) {
    std::vector<IndexEntry> entries;
    // A page holds 32 entries, so 33 is the smallest number that needs a second one. With the
    // header page that makes three pages.
    for (unsigned i = 0; i < 33; ++i)
        entries.push_back({0x100u + i, "Name " + std::to_string(i), {1, 2, static_cast<std::uint16_t>(i), 0}, 0});
    // Entry 0 has a name of exactly 15 characters and eight different address bytes, so a missing
    // terminator, a swapped byte or a shifted field can be seen.
    entries[0] = {0x00ABCDEF, "Fifteen Chars!!", {0x0102, 0x0304, 0x0506, 0x0708}, 9};
    std::string s = userlist_bytes(entries);
    ASSERT_EQ(s.size(), 3u * 1061);
    // The header page is zero except for the page size at offset 12.
    EXPECT_EQ(le32(s, 12), 1061u);
    EXPECT_TRUE(all_zero(s, 0, 12));
    EXPECT_TRUE(all_zero(s, 16, 1061));
    EXPECT_EQ(le32(s, 1061 + 1), 0u);      // page 1 points back to 0
    EXPECT_EQ(le32(s, 2 * 1061 + 1), 1u);  // page 2 to 1
    EXPECT_EQ(byte_at(s, 1061), 0u);

    // A page starts with a zero byte and the four-byte number of the page before it, so its slots
    // begin at 5. A slot has 33 bytes: reference 4, zeros 5, name 15, address 8 and type 1. 5 + 32
    // * 33 = 1061 fills the page exactly.
    const std::size_t slot0 = 1061 + 5;
    EXPECT_EQ(le32(s, slot0), 0x00ABCDEFu);
    EXPECT_TRUE(all_zero(s, slot0 + 4, slot0 + 9));
    EXPECT_EQ(s.substr(slot0 + 9, 15), "Fifteen Chars!!");  // no NUL: the address follows at once
    const unsigned address[] = {1, 2, 3, 4, 5, 6, 7, 8};  // high byte first
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(byte_at(s, slot0 + 24 + i), address[i]) << i;
    EXPECT_EQ(byte_at(s, slot0 + 32), 9u);

    const std::size_t slot1 = slot0 + 33;
    EXPECT_EQ(le32(s, slot1), 0x101u);
    // The second entry given is in the second slot: entries are stored in the order received, so
    // callers have to sort them first.
    EXPECT_EQ(std::string(s.c_str() + slot1 + 9), "Name 1");
    EXPECT_TRUE(all_zero(s, slot1 + 9 + 6, slot1 + 24));
    // The address starts at 24 in the slot with zone and net, two bytes each. The node is at 28
    // and 29, high byte first.
    EXPECT_EQ(byte_at(s, slot1 + 29), 1u);  // node 1, low byte second

    const std::size_t page2 = 2 * 1061 + 5;
    EXPECT_EQ(le32(s, page2), 0x100u + 32);
    EXPECT_TRUE(all_zero(s, page2 + 33, 3 * 1061));  // the last page's unused slots
    // With no entries just the header page remains, not an empty slot page after it.
    EXPECT_EQ(userlist_bytes({}).size(), 1061u);
}

TEST(Userlist, IndexOrder) {
    // The names differ in case and the addresses in one part at a time, so the expected order
    // shows which key decides first.
    std::vector<IndexEntry> e = {
        {1, "smith john", {2, 250, 1, 0}, 0}, {2, "Adams Al", {1, 1, 1, 0}, 0},
        {3, "SMITH JOHN", {1, 250, 1, 0}, 0}, {4, "Smith John", {1, 250, 1, 0}, 0},
        {5, "Smith", {9, 9, 9, 0}, 0},        {6, "[bracket]", {1, 1, 1, 0}, 0},
        {7, "Smith John", {1, 250, 1, 1}, 9},
    };
    sort_index(e);
    std::vector<std::uint32_t> order;
    for (const auto& x : e) order.push_back(x.node_ref);
    // '[' (0x5B) sorts after the letters: the names compare upper-cased
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 5, 3, 4, 7, 1, 6}));
}

TEST(AddedRecords, Layout) {
    AddedNode n;
    n.baud_index = 8;
    // The length byte is what ends a full field: the system name takes bytes 25 to 54 and the
    // phone's length byte follows at 55.
    n.system = std::string(30, 'S');  // fills its field: no NUL before the phone's length byte
    n.phone = "1-555-0100";
    n.place = "Springfield";
    n.sysop = "Jane_Doe";
    std::string r = added_record_bytes(n);
    ASSERT_EQ(r.size(), 178u);
    // Text fields are a length byte followed by room of fixed size: system from 24, phone from 55,
    // place from 96, sysop from 137. A reader can use the length or, where the field isn't full,
    // the zero after the text.
    EXPECT_EQ(byte_at(r, 23), 8u);
    EXPECT_EQ(byte_at(r, 24), 30u);
    EXPECT_EQ(r.substr(25, 30), std::string(30, 'S'));
    EXPECT_EQ(byte_at(r, 55), 10u);
    EXPECT_STREQ(r.c_str() + 56, "1-555-0100");
    EXPECT_EQ(byte_at(r, 96), 11u);
    EXPECT_STREQ(r.c_str() + 97, "Springfield");
    EXPECT_EQ(byte_at(r, 137), 8u);
    // The sysop is stored here as typed; the swapped form "Doe Jane" belongs to the index entry.
    EXPECT_STREQ(r.c_str() + 138, "Jane_Doe");
    EXPECT_TRUE(all_zero(r, 0, 23));
    EXPECT_TRUE(all_zero(r, 174, 178));
    // The file is plain records one after another with no header, so record n starts at 178 * n.
    EXPECT_EQ(added_file_bytes({n, n}).size(), 356u);
}

TEST(AddedText, Parse) {
    std::vector<AddedNode> nodes;
    auto list = parse_added_text(
        "; added by hand\n"
        "2:250/999,My_Test_BBS,London_UK,Jane_Doe,44-20-555-0100,9600\r\n"
        "\n"
        " 1:1/2.3 , Point System , Here , John Smith , -Unpublished- , 115200\n"
        "1:1/2,Bad_Baud,Here,Someone,1-2-3,14400\n"
        "1:1/2,Too,Many,Fields,1-2-3,9600,XA\n"
        "1-1-2,Bad_Address,Here,Someone,1-2-3,9600\n"
        "1:1/2," + std::string(31, 'x') + ",Here,Someone,1-2-3,9600\n",
        nodes);
    // nodes and entries grow together, one of each per accepted line, so an entry's place is also
    // its record number.
    ASSERT_EQ(nodes.size(), 2u);
    ASSERT_EQ(list.entries.size(), 2u);
    // The four refused lines have a baud rate outside the table, a seventh field, an address with
    // no colon and slash, and a system name of 31 characters where 30 fit. The comment and the
    // blank line are not counted as skipped but do count as lines, so the first refused line is
    // number 5.
    EXPECT_EQ(list.skipped, 4u);
    EXPECT_EQ(list.first_skipped_line, 5u);
    EXPECT_EQ(nodes[0].address, (Address{2, 250, 999, 0}));
    EXPECT_EQ(nodes[0].baud_index, 7u);
    EXPECT_EQ(nodes[0].system, "My_Test_BBS");
    // The reference of an added node is 0x01000000 plus its record number, not a byte offset, so
    // the second node has 0x01000001.
    EXPECT_EQ(list.entries[0].node_ref, 0x01000000u);
    EXPECT_EQ(list.entries[0].name, "Doe Jane");
    EXPECT_EQ(list.entries[0].type, TYPE_NODE);
    EXPECT_EQ(nodes[1].system, "Point System");
    EXPECT_EQ(nodes[1].baud_index, 11u);
    EXPECT_EQ(list.entries[1].node_ref, 0x01000001u);
    EXPECT_EQ(list.entries[1].address, (Address{1, 1, 2, 3}));
    // An address with a point number makes the entry a point, although an added line has no
    // keyword to say so.
    EXPECT_EQ(list.entries[1].type, TYPE_POINT);
    EXPECT_EQ(list.entries[1].name, "Smith John");
}

const std::string sample_list = crlf(
    ";A Test nodelist\n"
    "Zone,2,Zone_2_Gate,Europe,Ward_Dossche,32-3-1234567,9600,CM,XA\n"
    ",1,Zone_Node,Brussel,Jan_Jansen,32-2-111,9600\n"
    "Region,24,Germany_Region,Hamburg,Hans_Mueller,49-40-1,9600,CM\n"
    "Host,2448,Hamburg_Net,Hamburg,Klaus_Weber,49-40-2,9600\n"
    "Hub,100,Hamburg_Hub,Hamburg,Stefan_Meyer,49-40-3,9600\n"
    ",101,Plain_BBS,Hamburg,John_Smith,49-40-4,2400\n"
    "Point,7,Point_of_101,Hamburg,Point_Man,-Unpublished-,300\n"
    "Pvt,102,Private_BBS,Hamburg,Lisa_Pvt,-Unpublished-,300\n"
    "HOLD,103,Held_BBS,Hamburg,Hold_Er,49-40-5,9600\n"
    "down,104,Down_BBS,Hamburg,Down_Er,49-40-6,9600\n"
    "Boss,2:2448/101\n"
    "\n"
    "Bogus,105,Bad_Keyword,Hamburg,X_Y,1,9600\n"
    ",abc,Bad_Number,Hamburg,X_Y,1,9600\n"
    ",106,Too_Short,Hamburg\n"
    ",70000,Too_Big,Hamburg,X_Y,1,9600\n"
    "Host,2449,Second_Net,Kiel,Kiel_Host,49-431-1,9600\n"
    ",1,Kiel_BBS,Kiel,Kiel_Sysop,49-431-2,9600\n"
    "\x1A"
    ",2,After_Ctrl_Z,Kiel,Ghost,49-431-3,9600\n");

TEST(Parser, KeywordsAddressesAndNodeRefs) {
    // The second argument is added to each line's offset to give its reference, so 0 yields plain
    // offsets into the text.
    auto list = parse_nodelist(sample_list, 0, 1);
    // The expected addresses show what carries over from line to line. A Zone line also sets the
    // net, so node 1 after it is 2:2/1. Region and Host lines set the net with node 0, and a Hub
    // stays inside its net. Point 7 belongs to the node above it and becomes 2:2448/101.7; the Pvt
    // line after it has point 0 again.
    struct Want {
        Address a;
        unsigned type;
        const char* system;
        const char* name;
    } want[] = {
        {{2, 2, 0, 0}, 1, "Zone_2_Gate", "Dossche Ward"},
        {{2, 2, 1, 0}, 0, "Zone_Node", "Jansen Jan"},
        {{2, 24, 0, 0}, 2, "Germany_Region", "Mueller Hans"},
        {{2, 2448, 0, 0}, 3, "Hamburg_Net", "Weber Klaus"},
        {{2, 2448, 100, 0}, 4, "Hamburg_Hub", "Meyer Stefan"},
        {{2, 2448, 101, 0}, 0, "Plain_BBS", "Smith John"},
        {{2, 2448, 101, 7}, 9, "Point_of_101", "Man Point"},
        {{2, 2448, 102, 0}, 5, "Private_BBS", "Pvt Lisa"},
        {{2, 2448, 103, 0}, 6, "Held_BBS", "Er Hold"},
        {{2, 2448, 104, 0}, 7, "Down_BBS", "Er Down"},
        {{2, 2449, 0, 0}, 3, "Second_Net", "Host Kiel"},
        {{2, 2449, 1, 0}, 0, "Kiel_BBS", "Sysop Kiel"},
    };
    // Fatal, because the loop below reads entries by the index of want and would run past the end
    // of a shorter list.
    ASSERT_EQ(list.entries.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const auto& e = list.entries[i];
        EXPECT_EQ(e.address, want[i].a) << i;
        EXPECT_EQ(e.type, want[i].type) << i;
        EXPECT_EQ(e.name, want[i].name) << i;
        // substr throws on an offset past the end, so the offset is checked before it is used.
        ASSERT_LT(e.node_ref, sample_list.size());
        // The comma is part of the comparison, so a field that merely begins with the expected
        // name does not pass.
        EXPECT_EQ(sample_list.substr(e.node_ref, std::strlen(want[i].system) + 1), std::string(want[i].system) + ",")
            << i;
        EXPECT_EQ(sample_list[e.node_ref - 1], ',') << i;
    }
    EXPECT_EQ(list.skipped, 4u);  // Bogus, abc, Too_Short, 70000; the Boss line and the blank line are no faults
    EXPECT_EQ(list.first_skipped_line, 14u);
    EXPECT_EQ(first_zone(sample_list), 2u);
    // With no Zone line in the list the answer falls back to 1.
    EXPECT_EQ(first_zone(",1,No_Zone,X,Y_Z,1,300\r\n"), 1u);

    auto offset = parse_nodelist(sample_list, 0x10000000, 1);
    // The base moves the references and nothing else: entry 3 keeps its offset within the list and
    // gains 0x10000000.
    EXPECT_EQ(offset.entries[3].node_ref, 0x10000000u + list.entries[3].node_ref);
}

TEST(Parser, PointListWithBossLines) {
    // After a Boss line, numbered lines are points of that node, with or without the Point
    // keyword. "Boss,nonsense" has no address to take and is the one line counted as skipped.
    const std::string points = crlf(
        "Boss,2:2448/101\n"
        ",1,First_Point,Hamburg,Pete_Point,-Unpublished-,300\n"
        "Point,2,Second_Point,Hamburg,Paula_Point,-Unpublished-,300\n"
        "Boss,1:1/0\n"
        ",5,Other_Boss,Dallas_TX,Tom_Thumb,-Unpublished-,300\n"
        "Boss,nonsense\n"
        "Host,300,A_Net,Boston_MA,Al_Host,1-617-1,9600\n"
        ",3,Net_Node,Boston_MA,Ned_Node,1-617-2,9600\n");
    auto list = parse_nodelist(points, 0x20000000, 1);
    ASSERT_EQ(list.entries.size(), 5u);
    EXPECT_EQ(list.entries[0].address, (Address{2, 2448, 101, 1}));
    EXPECT_EQ(list.entries[0].type, TYPE_POINT);
    EXPECT_EQ(list.entries[1].address, (Address{2, 2448, 101, 2}));
    EXPECT_EQ(list.entries[2].address, (Address{1, 1, 0, 5}));
    EXPECT_EQ(list.entries[3].address, (Address{1, 300, 0, 0}));  // a Host line ends the boss's points
    EXPECT_EQ(list.entries[4].address, (Address{1, 300, 3, 0}));
    EXPECT_EQ(list.entries[4].type, TYPE_NODE);
    EXPECT_EQ(list.skipped, 1u);
    // The base has to be taken off again before the reference can be used as an offset into the
    // point list's text.
    EXPECT_EQ(points.substr(list.entries[0].node_ref - 0x20000000, 12), "First_Point,");
}

// The number is a three-digit extension from 001 to 999, whatever the name in front of it;
// otherwise the result is 1. A dot in a directory name must not be taken for an extension, as in
// "dir.5/NODELIST".
TEST(Names, NodelistNumberForAFile) {
    struct Case {
        const char* file;
        unsigned nnn;
    } cases[] = {{"NODELIST.362", 362}, {"/x/y/nodelist.216", 216}, {"TQWNET.233", 233}, {"NODELIST.012", 12},
                 {"NODELIST.1", 1},     {"NODELIST.000", 1},        {"NODELIST.1000", 1}, {"nodelist.txt", 1},
                 {"NODELIST", 1},       {"dir.5/NODELIST", 1},      {"NODELIST.12A", 1}, {"NODELIST.999", 999}};
    for (const auto& k : cases) EXPECT_EQ(nodelist_number_for(k.file), k.nnn) << k.file;
}

// --- the whole set ---

TEST(Set, WritesEveryFile) {
    TempDir tmp;
    const std::string dir = tmp / "set";
    SetExtras x;
    x.nodelist_number = 216;
    x.private_list = crlf("Host,9999,Private_Net,Nowhere,Pat_Private,-Unpublished-,300\n"
                          ",1,Secret_BBS,Nowhere,Sam_Secret,-Unpublished-,300\n");
    x.point_list = crlf("Boss,2:2448/101\n,1,A_Point,Hamburg,Al_Point,-Unpublished-,300\n");
    x.added = "2:2448/999,Added_BBS,Hamburg,Ada_Added,49-40-9,19200\n";
    SetSummary sum;
    std::string error;
    ASSERT_TRUE(write_set(dir, sample_list, x, false, sum, error)) << error;
    // The sample list gives 12 entries, the private list 2, the point list 1 and the added text 1:
    // 16 in all, which fit in one page of 32. The summary's page count leaves out the header page,
    // so the file checked below has two.
    EXPECT_EQ(sum.raw_nodes, 12u);
    EXPECT_EQ(sum.private_nodes, 2u);
    EXPECT_EQ(sum.point_nodes, 1u);
    EXPECT_EQ(sum.added_nodes, 1u);
    EXPECT_EQ(sum.nodes, 16u);
    EXPECT_EQ(sum.pages, 1u);
    EXPECT_EQ(sum.skipped, 4u);
    // The message names the source as well as the line, since the private, point and added texts
    // have line numbers of their own.
    EXPECT_EQ(sum.first_skipped, "nodelist line 14");

    EXPECT_EQ(get_file(dir + "/NODELIST.216"), sample_list);
    EXPECT_EQ(get_file(dir + "/QMNET.PVT"), *x.private_list);
    EXPECT_EQ(get_file(dir + "/QMPOINT.PVT"), *x.point_list);
    EXPECT_TRUE(fs::exists(dir + "/NODELIST.QMX"));
    std::string qma = get_file(dir + "/NODELIST.QMA");
    ASSERT_EQ(qma.size(), 178u);
    EXPECT_STREQ(qma.c_str() + 25, "Added_BBS");
    EXPECT_EQ(byte_at(qma, 23), 8u);
    std::string qm = get_file(dir + "/QM.SYS");
    ASSERT_EQ(qm.size(), 9752u);
    // With no path given, QM.SYS gets the absolute path of the set's directory with a slash at the
    // end.
    EXPECT_EQ(std::string(qm.c_str() + 6047), fs::absolute(dir).string() + "/");
    EXPECT_EQ(byte_at(qm, 2235), 0x08u);

    // the index: every entry once, in name order, each node_ref in its range and on its system name
    std::string ul = get_file(dir + "/USERLIST.QMX");
    ASSERT_EQ(ul.size(), 2u * 1061);
    std::vector<std::string> names;
    for (std::size_t k = 0; k < 16; ++k) {
        std::size_t at = 1061 + 5 + 33 * k;
        // The range of a reference says which file it belongs to. Below 0x01000000 it is an offset
        // into the raw list, from there a record number in NODELIST.QMA, from 0x10000000 an offset
        // into the private list, and from 0x20000000 one into the point list.
        std::uint32_t ref = le32(ul, at);
        std::string system;
        if (ref < 0x01000000) system = sample_list.substr(ref, sample_list.find(',', ref) - ref);
        else if (ref < 0x10000000) system = std::string(qma.c_str() + 178 * (ref - 0x01000000) + 25);
        else if (ref < 0x20000000) system = x.private_list->substr(ref - 0x10000000, x.private_list->find(',', ref - 0x10000000) - (ref - 0x10000000));
        else system = x.point_list->substr(ref - 0x20000000, x.point_list->find(',', ref - 0x20000000) - (ref - 0x20000000));
        // Reading the name up to a zero byte works here because none of these names fills its 15
        // bytes. The system name is joined on so that one search below can check both.
        names.push_back(std::string(ul.c_str() + at + 9) + "|" + system);
    }
    // The comparison cuts off the part after the bar and upper-cases the rest, as the index order
    // does. Comparing the joined text would let the system name take part in the order.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string x = a.substr(0, a.find('|')), y = b.substr(0, b.find('|'));
        for (auto* s : {&x, &y})
            for (char& c : *s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return x < y;
    }));
    EXPECT_EQ(names.front(), "Added Ada|Added_BBS");
    EXPECT_NE(std::find(names.begin(), names.end(), "Private Pat|Private_Net"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Point Al|A_Point"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Secret Sam|Secret_BBS"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Smith John|Plain_BBS"), names.end());
}

TEST(Set, RefusalsWriteNothing) {
    TempDir tmp;
    SetSummary sum;
    std::string error;
    const std::string dir = tmp / "out";

    // One byte over 16 MiB, which is 0x01000000: raw offsets from there on would run into the
    // references of the added nodes. The text starts with a good list, so its size is the reason
    // for the refusal, and force does not lift it.
    std::string huge(16 * 1024 * 1024 + 1, ' ');
    huge.replace(0, sample_list.size(), sample_list);
    EXPECT_FALSE(write_set(dir, huge, {}, true, sum, error));
    EXPECT_NE(error.find("16 MiB"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir));

    EXPECT_FALSE(write_set(dir, crlf(";only a comment\nnot a node\n"), {}, true, sum, error));
    EXPECT_EQ(error, "no node lines found; nothing written");
    EXPECT_FALSE(fs::exists(dir));

    // a file it did not write
    put_file(dir + "/QM.SYS", "the front-end's own");
    EXPECT_FALSE(write_set(dir, sample_list, {}, false, sum, error));
    EXPECT_NE(error.find("QM.SYS exists and was not written by marlet-mkindex"), std::string::npos) << error;
    EXPECT_EQ(get_file(dir + "/QM.SYS"), "the front-end's own");
    // The count shows that the refused run left no manifest and no temporary file beside the old
    // QM.SYS.
    EXPECT_EQ(readdir_order(dir).size(), 3u);  // ".", ".." and QM.SYS: nothing else
    // The same call with force set replaces the file it refused to touch before.
    ASSERT_TRUE(write_set(dir, sample_list, {}, true, sum, error)) << error;
    EXPECT_EQ(get_file(dir + "/QM.SYS").size(), 9752u);
}

TEST(Set, RerunReplacesItsOwnFiles) {
    TempDir tmp;
    const std::string dir = tmp / "out";
    SetSummary sum;
    std::string error;
    SetExtras x;
    x.nodelist_number = 216;
    x.private_list = crlf(",1,Secret_BBS,Nowhere,Sam_Secret,-Unpublished-,300\n");
    ASSERT_TRUE(write_set(dir, sample_list, x, false, sum, error)) << error;

    // a newer nodelist, no private list: the old NODELIST.216 and QMNET.PVT of the first run go
    SetExtras y;
    // y has no private list, so the QMNET.PVT of the first run has no place in the new set and has
    // to go along with the old nodelist.
    y.nodelist_number = 223;
    ASSERT_TRUE(write_set(dir, sample_list, y, false, sum, error)) << error;
    EXPECT_FALSE(fs::exists(dir + "/NODELIST.216"));
    EXPECT_FALSE(fs::exists(dir + "/QMNET.PVT"));
    EXPECT_TRUE(fs::exists(dir + "/NODELIST.223"));
    // The order of the removals is not part of the check, so the names are sorted before they are
    // compared.
    std::sort(sum.removed.begin(), sum.removed.end());
    EXPECT_EQ(sum.removed, (std::vector<std::string>{"NODELIST.216", "QMNET.PVT"}));

    // an own file changed since: it is no longer ours
    put_file(dir + "/USERLIST.QMX", "edited");
    // The number is again 223 and the list is the same, so the edited index is the one reason to
    // refuse.
    EXPECT_FALSE(write_set(dir, sample_list, y, false, sum, error));
    EXPECT_EQ(get_file(dir + "/USERLIST.QMX"), "edited");

    // another nodelist marlet could pick instead: refused even with force
    put_file(dir + "/nodelist.300", "someone else's");
    // The lower-case name counts as a nodelist here, although the writer itself uses upper case.
    // force covers files the new set would overwrite, not a second list beside it.
    EXPECT_FALSE(write_set(dir, sample_list, y, true, sum, error));
    EXPECT_NE(error.find("nodelist.300 is another nodelist"), std::string::npos) << error;
    fs::remove(dir + "/nodelist.300");
    put_file(dir + "/NODELIST.BAK", "not a number: harmless");
    // force is still needed, since the edited USERLIST.QMX is in the way. NODELIST.BAK is neither
    // refused nor removed: its extension is no number.
    EXPECT_TRUE(write_set(dir, sample_list, y, true, sum, error)) << error;
    EXPECT_TRUE(fs::exists(dir + "/NODELIST.BAK"));
}

TEST(Set, FromTextForTests) {
    TempDir tmp;
    SetSummary sum;
    std::string error;
    SetExtras x;
    x.nodelist_path = "";
    // Clears the clock bit, which is on by default, so the byte in QM.SYS shows that the caller's
    // value was used.
    x.option_bits = 0;
    ASSERT_TRUE(write_set_from_text(tmp.path(), sample_list, x, &sum, &error)) << error;
    EXPECT_EQ(sum.nodes, 12u);
    std::string qm = get_file(tmp / "QM.SYS");
    EXPECT_EQ(qm[6047], '\0');
    EXPECT_EQ(byte_at(qm, 2235), 0u);
    // No nodelist number was given, so the list is written as 001.
    EXPECT_TRUE(fs::exists(tmp / "NODELIST.001"));
    // run again over its own set, and over a foreign QM.SYS: tests always replace
    put_file(tmp / "QM.SYS", "foreign");
    EXPECT_TRUE(write_set_from_text(tmp.path(), sample_list, x, &sum, &error)) << error;
    // The summary pointer may be null, and a refusal still fills in the error text.
    EXPECT_FALSE(write_set_from_text(tmp.path(), "", {}, nullptr, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
