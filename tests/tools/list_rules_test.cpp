// The list rules the tools share: the header's day and CRC, the CRC itself, nodediffs applied and
// refused, and what changed between two lists.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/files_support.h"
#include "lib/list_changes.h"
#include "lib/list_header.h"
#include "lib/nodediff.h"
#include "writers/qm_files.h"

using namespace files_test;

namespace {

// A small list with a correct CRC in its header.
std::string list_with_crc(unsigned day, const std::string& body) {
    std::string b = qmfiles::crlf(body);
    // The header has to state a CRC that is known only once the body is. Since nodelist_crc leaves
    // out the first line, any first line will do here, and the result still holds for the real
    // header put in front below.
    unsigned crc = tools::nodelist_crc("x\r\n" + b);
    char day_text[8];
    // Pads the day to three digits as nodelist headers have it, so 3 becomes "003" and 362 stays
    // as it is.
    std::snprintf(day_text, sizeof day_text, "%03u", day);
    return ";A Test Nodelist for Friday -- Day number " + std::string(day_text) + " : " + tools::crc_text(crc) + "\r\n" + b;
}

TEST(ListCrc, IsCrc16XmodemOverEverythingAfterTheFirstLine) {
    // "123456789" has the CRC-16/XMODEM check value 0x31C3.
    EXPECT_EQ(tools::nodelist_crc("header\r\n123456789"), 0x31C3);
    struct Case {
        const char* why;
        std::string a, b;
    } cases[] = {
        {"a Ctrl-Z at the end is not counted", "h\r\nZone,1,x\r\n", "h\r\nZone,1,x\r\n\x1A"},
        {"lost CRs are counted as if there", "h\r\nZone,1,x\r\nHost,2\r\n", "h\nZone,1,x\nHost,2\n"},
        {"the first line is not counted", "one\r\nZone,1,x\r\n", "another first line\r\nZone,1,x\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(tools::nodelist_crc(c.a), tools::nodelist_crc(c.b)) << c.why;
    // The pairs above only show what the CRC ignores; here one changed letter in the body must
    // change it.
    EXPECT_NE(tools::nodelist_crc("h\r\nZone,1,x\r\n"), tools::nodelist_crc("h\r\nZone,1,y\r\n"));
}

TEST(ListCrc, RealListsHaveTheCrcTheirHeadersState) {
    std::string dir = shared_data_dir();
    if (!std::filesystem::exists(dir + "/NODELIST.362")) GTEST_SKIP() << "no real nodelists in " << dir;
    for (const char* name : {"NODELIST.216", "NODELIST.362", "NODELIST.122", "TQWNET.233"}) {
        std::string bytes = get_file(dir + "/" + name);
        auto h = tools::parse_header(tools::first_line(bytes));
        // An ASSERT, because the next line dereferences the optional and an empty one must end the
        // test first.
        ASSERT_TRUE(h.crc) << name;
        EXPECT_EQ(tools::nodelist_crc(bytes), *h.crc) << name;
        EXPECT_EQ(h.day, tools::name_number(name).value_or(233)) << name;
    }
}

// Splitting at the last colon keeps the one in "10:30" from being taken for the CRC's. Day and CRC
// are read independently: 65536 does not fit in 16 bits, so that CRC is dropped while day 7 is
// kept.
TEST(ListHeader, DayAndCrcAroundTheLastColon) {
    struct Case {
        const char* line;
        std::optional<unsigned> day, crc;
    } cases[] = {
        {";A FidoNet Nodelist for Friday, January 3, 1997 -- Day number 003 : 02616", 3, 2616},
        {";A tqwnet Nodelist for Friday, August 21, 2026 -- Day number 233 : 18117", 233, 18117},
        {";A Nodelist for 10:30 -- Day number 45 :12345  ", 45, 12345},
        {";A Nodelist without a CRC -- Day number 100 :", 100, std::nullopt},
        {";A Nodelist with a word for a CRC : none", std::nullopt, std::nullopt},
        {";A CRC past 16 bits -- Day number 7 : 65536", 7, std::nullopt},
        {";A no colon at all", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto h = tools::parse_header(c.line);
        EXPECT_EQ(h.day, c.day) << c.line;
        EXPECT_EQ(h.crc, c.crc) << c.line;
    }
}

// Only an extension of exactly three digits on the last part of the path counts, and 000 is no
// number. So Z33 and 1234 give nothing, and the 123 in "dir.123/NODELIST" belongs to a directory.
TEST(ListHeader, NumberOfAName) {
    struct Case {
        const char* name;
        std::optional<unsigned> n;
    } cases[] = {
        {"NODEDIFF.003", 3}, {"/x/y/nodelist.362", 362}, {"TQWNET.Z33", std::nullopt},
        {"NODELIST.000", std::nullopt}, {"NODELIST.1234", std::nullopt}, {"NODELIST", std::nullopt},
        {"dir.123/NODELIST", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(tools::name_number(c.name), c.n) << c.name;
}

// --- nodediffs ---

const std::string old_body =
    "Zone,1,Zone_One,Here,A_Sysop,1-555-0100,9600,CM\n"
    "Host,100,Net_100,There,B_Sysop,1-555-0101,9600\n"
    ",1,Node_One,There,C_Sysop,1-555-0102,2400\n"
    ",2,Node_Two,There,D_Sysop,1-555-0103,2400\n";
// Against old_body the Zone and Host lines are unchanged, node 1 is gone, node 2 has a new place
// and node 3 is new. The diff and comparison tests both rest on exactly these differences.
const std::string new_body =
    "Zone,1,Zone_One,Here,A_Sysop,1-555-0100,9600,CM\n"
    "Host,100,Net_100,There,B_Sysop,1-555-0101,9600\n"
    ",2,Node_Two,Elsewhere,D_Sysop,1-555-0103,2400\n"
    ",3,Node_Three,There,E_Sysop,1-555-0104,9600\n";

// A diff opens with the first line of the list it applies to, and apply_nodediff refuses it
// otherwise. Commands are written with LF for reading and become CR LF here.
std::string diff_for(const std::string& old_list, const std::string& commands) {
    return std::string(tools::first_line(old_list)) + "\r\n" + qmfiles::crlf(commands);
}

TEST(Nodediff, AppliedGivesTheNewListAndItsCrc) {
    std::string old_list = list_with_crc(362, old_body), new_list = list_with_crc(3, new_body);
    // The old list has 5 lines: D1 drops its header, A1 puts in the new one, C2 keeps Zone and
    // Host, D2 drops both nodes and A2 adds two lines. 1 + 2 + 2 uses up all 5 old lines, which
    // apply_nodediff requires.
    std::string diff = diff_for(old_list,
                                    "D1\nA1\n" + std::string(tools::first_line(new_list)) +
                                        "\nC2\nD2\nA2\n,2,Node_Two,Elsewhere,D_Sysop,1-555-0103,2400\n"
                                        ",3,Node_Three,There,E_Sysop,1-555-0104,9600\n");
    tools::DiffOutcome out;
    std::string error;
    ASSERT_TRUE(tools::apply_nodediff(old_list, diff, out, error)) << error;
    EXPECT_EQ(out.list, new_list);
    EXPECT_EQ(out.day, 3u);
    // crc is worked out from the new list and stated_crc is read from its header; a wrong line
    // anywhere in the body would set them apart.
    EXPECT_EQ(out.crc, out.stated_crc);
    // The old list's Ctrl-Z stays at the end of the new one.
    ASSERT_TRUE(tools::apply_nodediff(old_list + "\x1A", diff, out, error)) << error;
    // The Ctrl-Z is not counted as a line of the old list, or it would be refused as neither
    // copied nor deleted.
    EXPECT_EQ(out.list, new_list + "\x1A");
}

TEST(Nodediff, RefusalsNameTheirCause) {
    std::string old_list = list_with_crc(362, old_body), new_list = list_with_crc(3, new_body);
    std::string header = std::string(tools::first_line(new_list));
    // The correct rest of the diff, so that in the "no CRC stated" case nothing but the header can
    // be the cause.
    std::string rest = "C2\nD2\nA2\n,2,Node_Two,Elsewhere,D_Sysop,1-555-0103,2400\n,3,Node_Three,There,E_Sysop,1-555-0104,9600\n";
    std::string first = std::string(tools::first_line(old_list)) + "\r\n";
    struct Case {
        const char* why;
        std::string diff, message;
    } cases[] = {
        {"another list's first line", ";A Other list -- Day number 362 : 11111\r\nD1\r\n", "its first line is not the list's first line"},
        {"applied already: the new list's first line", header + "\r\nD1\r\n", "its first line is not the list's first line"},
        {"a copy past the end", first + qmfiles::crlf("D1\nA1\n" + header + "\nC9\n"), "line 5: C9 runs past the end of the list (5 lines)"},
        {"a deletion past the end", first + qmfiles::crlf("D6\n"), "line 2: D6 runs past the end of the list"},
        {"an addition past the end of the diff", first + qmfiles::crlf("D1\nA1\n" + header + "\nC2\nD2\nA3\n,2,x\n"), "line 7: A3 runs past the end of the diff"},
        {"a line that is no command", first + qmfiles::crlf("D1\nA1\n" + header + "\nX2\n"), "line 5: \"X2\" is not an editing command"},
        {"a command without a count", first + qmfiles::crlf("D1\nA1\n" + header + "\nC\n"), "line 5: \"C\" is not an editing command"},
        {"a blank line", first + qmfiles::crlf("D1\n\n"), "line 3: \"\" is not an editing command"},
        {"old lines left over", first + qmfiles::crlf("D1\nA1\n" + header + "\nC2\n"), "it ends with 2 lines of the list neither copied nor deleted"},
        {"a wrong CRC", first + qmfiles::crlf("D1\nA1\n" + header + "\nC2\nD2\nA1\n,2,Node_Two,Elsewhere,D_Sysop,1-555-0103,2400\n"),
         "the new list's CRC is "},
        {"no CRC stated", first + qmfiles::crlf("D1\nA1\n;A A list -- Day number 003\n" + rest), "the new list's first line states no CRC"},
    };
    for (const auto& c : cases) {
        tools::DiffOutcome out;
        std::string error;
        EXPECT_FALSE(tools::apply_nodediff(old_list, c.diff, out, error)) << c.why;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.why << ": " << error;
    }
}

// Finds the first line of the new list from the diff alone. Deletions and zero counts put nothing
// out and are passed over, and the first addition then holds the line. A copy met before it means
// the line comes from the old list, which is not at hand, so the answer is "", as it is for a
// broken diff.
TEST(Nodediff, NewFirstLineWhereTheDiffHoldsIt) {
    struct Case {
        const char* why;
        std::string diff, first;
    } cases[] = {
        {"deleted, then added", "old\r\nD1\r\nA1\r\nnew\r\nC3\r\n", "new"},
        {"added first", "old\r\nA2\r\nnew\r\nmore\r\nD1\r\n", "new"},
        {"empty commands passed over", "old\r\nD0\r\nC0\r\nA1\r\nnew\r\n", "new"},
        {"copied from the old list", "old\r\nC1\r\nA1\r\nnew\r\n", ""},
        {"no command", "old\r\n", ""},
        {"not a command", "old\r\nX1\r\nA1\r\nnew\r\n", ""},
        {"an addition with no line", "old\r\nD1\r\nA1\r\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tools::nodediff_new_first_line(c.diff), c.first) << c.why;
}

TEST(Nodediff, RealDiffTurnsTheLastListOf1996IntoTheFirstOf1997) {
    std::string dir = shared_data_dir();
    if (!std::filesystem::exists(dir + "/NODEDIFF.003")) GTEST_SKIP() << "no real nodelists in " << dir;
    std::string old_list = get_file(dir + "/NODELIST.362");
    tools::DiffOutcome out;
    std::string error;
    ASSERT_TRUE(tools::apply_nodediff(old_list, get_file(dir + "/NODEDIFF.003"), out, error)) << error;
    EXPECT_EQ(out.day, 3u);
    EXPECT_EQ(out.crc, 2616u);
    // The line the diff makes first is the new list's, so a set holding it is known as updated.
    EXPECT_EQ(tools::nodediff_new_first_line(get_file(dir + "/NODEDIFF.003")), tools::first_line(out.list));
    auto c = tools::compare_lists(old_list, out.list, false);
    // The counts agree with one another: 33699 nodes plus 49 added less 165 removed is 33583.
    EXPECT_EQ(c.old_nodes, 33699u);
    EXPECT_EQ(c.new_nodes, 33583u);
    EXPECT_EQ(c.added, 49u);
    EXPECT_EQ(c.removed, 165u);
    EXPECT_EQ(c.changed, 303u);
}

// --- what changed ---

TEST(ListChanges, NodesMatchedByAddressAndChangesNamedByField) {
    // An address is built from the Zone and Host lines above a node and its own number, as in
    // 1:100/2. The report runs in address order and is not grouped by kind of change, and the
    // differing header lines do not appear in it.
    auto c = tools::compare_lists(list_with_crc(362, old_body), list_with_crc(3, new_body), true);
    EXPECT_EQ(c.added, 1u);
    EXPECT_EQ(c.removed, 1u);
    EXPECT_EQ(c.changed, 1u);
    std::vector<std::string> want = {
        "- 1:100/1 ,1,Node_One,There,C_Sysop,1-555-0102,2400",
        "~ 1:100/2 place: There -> Elsewhere",
        "+ 1:100/3 ,3,Node_Three,There,E_Sysop,1-555-0104,9600",
    };
    EXPECT_EQ(c.report, want);
}

TEST(ListChanges, EveryFieldAndPointsAndRepeatedAddresses) {
    // Address 2:250/1 stands twice in the old list and once in the new. The first one is matched
    // with the Hub line and the second is reported as removed. The Point line is the same in both
    // lists and shows up in neither the report nor the counts.
    std::string from = qmfiles::crlf(
        ";h\nZone,2,Z,P,S_One,1-1,9600\nHost,250,N,P,S,1-2,9600,CM\n,1,A,P,S,1-3,2400,XA\n"
        "Point,1,Pt,P,S,1-4,2400\n,1,A_again,P,S,1-3,2400\n");
    std::string to = qmfiles::crlf(
        ";h\nZone,2,Z,P,S_One,1-1,9600\nHost,250,N,P,S,1-2,9600,CM,MO\nHub,1,B,Q,T,1-5,9600,XA\n"
        "Point,1,Pt,P,S,1-4,2400\n");
    auto c = tools::compare_lists(from, to, true);
    std::vector<std::string> want = {
        "~ 2:250/0 flags: CM -> CM,MO",
        "~ 2:250/1 keyword:  -> Hub; system: A -> B; place: P -> Q; sysop: S -> T; phone: 1-3 -> 1-5; baud: 2400 -> 9600",
        "- 2:250/1 ,1,A_again,P,S,1-3,2400",
    };
    EXPECT_EQ(c.report, want);
    // One for the host, which is reported as node 0, and one for node 1: several changed fields in
    // a line count as a single change.
    EXPECT_EQ(c.changed, 2u);
    EXPECT_EQ(c.removed, 1u);
    EXPECT_EQ(c.added, 0u);
}

}  // namespace
