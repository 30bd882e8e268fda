// Node texts: the four sources a node_ref selects, and the splitting every reader shares.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "nodelist/node_text.h"
#include "support/harness.h"
#include "writers/qm_files.h"
#include "tables/state.h"

namespace {

// --- split_node_record ---

std::vector<std::string> split(const std::string& text, int max_fields = 12, int* count = nullptr) {
    // The splitter takes a writable, NUL-terminated buffer, so it works on a copy and the caller's
    // text stays intact.
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    std::vector<char*> fields(max_fields);
    int n = mrl::split_node_record(buf.data(), fields.data(), max_fields);
    if (count) *count = n;
    std::vector<std::string> out;
    // Reads all max_fields pointers, not just the ones counted. The splitter must therefore point
    // unused places at an empty string; a null left there would break the string construction.
    for (int i = 0; i < max_fields; ++i) out.emplace_back(fields[i]);
    return out;
}

TEST(SplitNodeRecord, Cases) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        int count;
        V first;  // the leading fields
    };
    // Each row lists only the leading fields. A trailing "" checks that the first unused place
    // reads empty.
    const Case cases[] = {
        {"Fido_Board,Los_Angeles,Jim_Smith,1-213-555-1212,9600,CM,XA\n", 7,
         {"Fido Board", "Los Angeles", "Jim Smith", "1-213-555-1212", "9600", "CM", "XA"}},
        // A leading comma (the position on the comma before the name) gives no field.
        {",Board,Place,Sysop,1-555,2400,MO\n", 6, {"Board", "Place", "Sysop", "1-555", "2400", "MO"}},
        // An empty field is no field: the sysop moves into the place field.
        {"Board,,Sysop,1-555,2400\n", 4, {"Board", "Sysop", "1-555", "2400", ""}},
        {",,,A,,,B,,,\n", 2, {"A", "B", ""}},
        // Fewer than five fields: the rest read empty.
        {"Only_Board", 1, {"Only Board", "", "", "", ""}},
        {"", 0, {"", "", "", "", ""}},
        {"\n", 0, {""}},
        // The newline ends the text: nothing after it is a field.
        {"A,B\nC,D", 2, {"A", "B", ""}},
        {"_,__", 2, {" ", "  "}},
    };
    for (const Case& c : cases) {
        // Starting at -1 keeps a count that was not set from passing as the 0 expected for empty
        // text.
        int count = -1;
        V got = split(c.text, 12, &count);
        EXPECT_EQ(count, c.count) << c.text;
        for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(got[i], c.first[i]) << c.text << " field " << i;
    }
}

// The return value is the number of fields in the text, not the number stored. With 7 fields and
// room for 3, a caller that loops up to the count would run past its array.
TEST(SplitNodeRecord, CountsFieldsBeyondWhatItStores) {
    int count = 0;
    std::vector<std::string> got = split("a,b,c,d,e,f,g", 3, &count);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
}

// --- get_node ---

class GetNode : public mrl::test::Scenario {
protected:
    // An added-node record; its length bytes made printable so that a field running into the
    // next one would show.
    static std::string added(int baud, const std::string& name, const std::string& phone,
                             const std::string& place, const std::string& sysop) {
        qmfiles::AddedNode n;
        n.baud_index = static_cast<std::uint8_t>(baud);
        n.system = name, n.phone = phone, n.place = place, n.sysop = sysop;
        // Each length byte is overwritten with 'L', which is 76 as a number and longer than any of
        // the four fields. A reader that relied on it would run on into the following bytes, so
        // the text has to end at a NUL or at the field's full width.
        std::string r = qmfiles::added_record_bytes(n);
        for (std::size_t at : {qmfiles::ADDED_SYSTEM_AT, qmfiles::ADDED_PHONE_AT, qmfiles::ADDED_PLACE_AT,
                               qmfiles::ADDED_SYSOP_AT})
            r[at] = 'L';
        return r;
    }
    void open_text_lists() {
        // The files end their lines with CR LF while the expected texts end in a bare newline, so
        // the text streams have to drop the CR.
        write_file("NODELIST.123", ",Raw_Board,Raw_Place,Raw_Sysop,1-1,9600,CM\r\n,Second,P,S,1-2,2400\r\n");
        write_file("QMNET.PVT", "Pvt,Net_Board,Net_Place,Net_Sysop,1-3,9600\r\n");
        write_file("QMPOINT.PVT", "Point_Board,Point_Place,Point_Sysop,1-4,2400,XA\r\n");
        mrl::Nd = TextStream::open(path("NODELIST.123"));
        mrl::PVT_LST = TextStream::open(path("QMNET.PVT"));
        mrl::Pd = TextStream::open(path("QMPOINT.PVT"));
        ASSERT_TRUE(mrl::Nd && mrl::PVT_LST && mrl::Pd);
    }
    void open_added(const std::string& bytes) {
        write_file("NODELIST.QMA", bytes);
        mrl::ADD_LST = BinaryStream::open(path("NODELIST.QMA"));
        ASSERT_TRUE(mrl::ADD_LST);
    }
    // Returns what get_node leaves in a buffer that already holds `before`. If nothing could be
    // read the old words come back, which tells a failed read apart from an empty text.
    static std::string node(std::uint32_t ref, const char* before = "unchanged") {
        char text[mrl::NODE_TEXT_SIZE];
        std::strcpy(text, before);
        mrl::get_node(ref, text);
        return text;
    }
};

// The range of the reference picks the source, and the distance from the start of the range picks
// the place in it: a byte offset in the three text lists, a record number in the added nodes.
TEST_F(GetNode, EachRangeReadsItsOwnSource) {
    open_text_lists();
    open_added(added(7, "Added_Board", "1-5", "Added_Place", "Added_Sysop") +
               added(4, "Second_Added", "1-6", "P2", "S2"));
    struct Case {
        std::uint32_t ref;
        const char* text;
    };
    // Offset 0x2C is 44, the length of the first raw line with its CR LF, so the second line
    // starts there. An offset inside a line gives the rest of it: 0x10000004 skips "Pvt,". Added
    // nodes are joined as name, place, sysop, phone and baud name, without a newline.
    const Case cases[] = {
        {0x00000000, ",Raw_Board,Raw_Place,Raw_Sysop,1-1,9600,CM\n"},
        {0x00000001, "Raw_Board,Raw_Place,Raw_Sysop,1-1,9600,CM\n"},
        {0x0000002C, ",Second,P,S,1-2,2400\n"},
        {0x01000000, "Added_Board,Added_Place,Added_Sysop,1-5,9600"},
        {0x01000001, "Second_Added,P2,S2,1-6,1200"},
        {0x10000000, "Pvt,Net_Board,Net_Place,Net_Sysop,1-3,9600\n"},
        {0x10000004, "Net_Board,Net_Place,Net_Sysop,1-3,9600\n"},
        {0x20000000, "Point_Board,Point_Place,Point_Sysop,1-4,2400,XA\n"},
        {0x2000000C, "Point_Place,Point_Sysop,1-4,2400,XA\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(node(c.ref), c.text) << std::hex << c.ref;
}

// Writes `tail` at byte `offset` of a sparse file; false when the file system refuses.
bool write_sparse(const std::string& file, std::uint64_t offset, const std::string& tail) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    // Writing past the end leaves a hole that reads as zeros, so a huge file needs little disk
    // space. A short write counts as a refusal.
    bool ok = ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(offset)) == ssize_t(tail.size());
    ::close(fd);
    return ok;
}

TEST_F(GetNode, HighestRawPositionAndLastAddedRecord) {
    // 0x00FFFFFF is still the raw nodelist; 0x0FFFFFFF is still NODELIST.QMA (its last record).
    const std::uint64_t last_record = std::uint64_t(0x0FFFFFFF - 0x01000000) * mrl::ADDED_RECORD_SIZE;
    // The last added record is number 251,658,239, and its byte offset exceeds 32 bits, hence the
    // 64-bit arithmetic above. A file system that cannot hold such a file skips the test and does
    // not fail it.
    if (!write_sparse(path("NODELIST.123"), 0x00FFFFFF, "Far_Board,P,S,1-9,300\r\n") ||
        !write_sparse(path("NODELIST.QMA"), last_record, added(11, "Last", "1-0", "Pl", "Sy")))
        GTEST_SKIP() << "the temporary file system cannot hold sparse files this large";
    write_file("QMNET.PVT", "Private,P,S,1-8,2400\r\n");
    mrl::Nd = TextStream::open(path("NODELIST.123"));
    mrl::ADD_LST = BinaryStream::open(path("NODELIST.QMA"));
    mrl::PVT_LST = TextStream::open(path("QMNET.PVT"));
    ASSERT_TRUE(mrl::Nd && mrl::ADD_LST && mrl::PVT_LST);
    EXPECT_EQ(node(0x00FFFFFF), "Far_Board,P,S,1-9,300\n");
    EXPECT_EQ(node(0x0FFFFFFF), "Last,Pl,Sy,1-0,115200");
    // One above the last added reference starts the private net at offset 0.
    EXPECT_EQ(node(0x10000000), "Private,P,S,1-8,2400\n");
}

TEST_F(GetNode, LongLineGivesItsFirst99Characters) {
    std::string line;
    for (int i = 0; line.size() < 120; ++i) line += "Field" + std::to_string(i) + ",";
    // Cutting to exactly 120 characters fixes the length whatever the width of the field numbers.
    line.resize(120);
    write_file("NODELIST.123", line + "\r\nNext,line\r\n");
    mrl::Nd = TextStream::open(path("NODELIST.123"));
    ASSERT_TRUE(mrl::Nd);
    // The limit belongs to the reading of a line, not to the buffer, which has room for the 156
    // characters of a full added node.
    EXPECT_EQ(node(0), line.substr(0, 99));
    // A line of exactly 98 characters keeps its newline; one of 99 loses it to the limit.
    write_file("NODELIST.124", std::string(98, 'a') + "\r\n" + std::string(99, 'b') + "\r\n");
    mrl::Nd = TextStream::open(path("NODELIST.124"));
    EXPECT_EQ(node(0), std::string(98, 'a') + "\n");
    // The second line starts at 98 + 2 = 100. Its 99 characters use up the limit before the
    // newline is reached.
    EXPECT_EQ(node(100), std::string(99, 'b'));
}

TEST_F(GetNode, LastLineWithoutLineEnd) {
    // The hex escape ends at the J, which is no hex digit; a following letter from A to F would be
    // taken into it. "One,1" and its CR LF fill bytes 0 to 6, "Two,2" bytes 7 to 11, and the
    // Ctrl-Z is byte 12.
    write_file("NODELIST.123", "One,1\r\nTwo,2\x1AJunk,after,Ctrl-Z\r\n");
    mrl::Nd = TextStream::open(path("NODELIST.123"));
    ASSERT_TRUE(mrl::Nd);
    EXPECT_EQ(node(7), "Two,2");
    EXPECT_EQ(node(12), "unchanged");  // on the Ctrl-Z: the file ends there
}

TEST_F(GetNode, AddedNodeHasFiveFieldsAndTheBaudName) {
    open_added(added(8, "Board", "1-555-1212", "Town", "Sysop_Name"));
    char text[mrl::NODE_TEXT_SIZE] = "";
    mrl::get_node(0x01000000, text);
    char* fields[12];
    // get_node leaves the underscore in the sysop's name; the space expected below comes from the
    // splitter.
    ASSERT_EQ(mrl::split_node_record(text, fields, 12), 5);
    EXPECT_STREQ(fields[0], "Board");
    EXPECT_STREQ(fields[1], "Town");
    EXPECT_STREQ(fields[2], "Sysop Name");
    EXPECT_STREQ(fields[3], "1-555-1212");
    EXPECT_STREQ(fields[4], "19200");
}

TEST_F(GetNode, FullAddedFieldsStopAtTheirEnds) {
    const std::string name(30, 'N'), phone(40, 'P'), place(40, 'C'), sysop(36, 'S');
    // Every field fills its width, so no NUL separates it from what follows. The total is 30 + 40
    // + 40 + 36 characters, 4 commas and the 6 of "115200", which makes 156.
    open_added(added(11, name, phone, place, sysop));
    const std::string text = node(0x01000000);
    EXPECT_EQ(text, name + "," + place + "," + sysop + "," + phone + ",115200");
    EXPECT_EQ(text.size(), 156u);  // the longest an added node can be
}

TEST_F(GetNode, BaudIndexOutsideTheTableShowsQuestionMark) {
    // Valid indexes run from 1 to 11, so 0 and 12 lie just outside on either side, and 255 would
    // turn into -1 if the byte were read as signed. The last record shows that index 1 is the
    // first name, "30".
    open_added(added(0, "A", "1", "B", "C") + added(12, "A", "1", "B", "C") + added(255, "A", "1", "B", "C") +
               added(1, "A", "1", "B", "C"));
    EXPECT_EQ(node(0x01000000), "A,B,C,1,?");
    EXPECT_EQ(node(0x01000001), "A,B,C,1,?");
    EXPECT_EQ(node(0x01000002), "A,B,C,1,?");
    EXPECT_EQ(node(0x01000003), "A,B,C,1,30");
}

TEST_F(GetNode, NothingToReadLeavesTheTextAsItWas) {
    // No file open at all.
    for (std::uint32_t ref : {0x0u, 0x01000000u, 0x10000000u, 0x20000000u, 0xFFFFFFFFu})
        EXPECT_EQ(node(ref), "unchanged") << std::hex << ref;

    open_text_lists();
    // One record only, so 0x01000001 is already past the end. The offsets 0x42, 0x2C and 0x31 are
    // the exact sizes of the three text lists: 66, 44 and 49 bytes.
    open_added(added(3, "A", "1", "B", "C"));
    // Positions at or past the end of their files.
    for (std::uint32_t ref : {0x00000042u, 0x00FFFFFFu, 0x01000001u, 0x0FFFFFFFu, 0x1000002Cu, 0x20000031u,
                              0xFFFFFFFFu})
        EXPECT_EQ(node(ref), "unchanged") << std::hex << ref;
}

TEST_F(GetNode, ShortAddedRecordReadsMissingBytesAsEmpty) {
    // The cut keeps three characters of the place and none of the sysop, yet both commas remain,
    // so the text still has its five positions. Phone and baud survive because they are stored
    // ahead of the place. Split afterwards, the empty sysop would vanish and the phone move up
    // into its field.
    open_added(added(7, "Board", "1-2", "Place", "Sysop").substr(0, 100));  // ends inside the place
    EXPECT_EQ(node(0x01000000), "Board,Pla,,1-2,9600");
}

}  // namespace
