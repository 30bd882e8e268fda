// Enter: the node information window and the flag decoding.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "nodelist/node_text.h"
#include "tables/texts.h"
#include "support/temp_dir.h"
#include "windows/node_info.h"
#include "windows_fixture.h"

namespace {

using namespace windows_test;

// --- get_flags ---

TEST(GetFlags, KeywordsAreTriedInRowOrderAnywhereInTheFlagIgnoringCase) {
    // The expected row is the number get_flags returns, with 20 as the answer when no keyword is
    // found, the empty flag included.
    struct Case {
        const char* flag;
        int row;
    };
    // Keywords match as substrings, so V32B gives the V32 row and HST16 the HST row. Since MNP
    // also contains MN, the order of the rows decides between 1 and 2.
    const Case cases[] = {
        {"MNP", 1}, {"MN", 2},     {"CM", 3},    {"MO", 4},    {"HST", 5},  {"H96", 6},  {"PEP", 7},
        {"MAX", 8}, {"XA", 9},     {"XB", 10},   {"XW", 11},   {"XP", 12},  {"XR", 13},  {"V29", 14},
        {"V32", 15}, {"V33", 16},  {"V34", 17},  {"V42", 18},  {"XC", 19},
        {"V32B", 15}, {"V42B", 18}, {"mnp", 1},  {"cm", 3},    {"xA", 9},   {"HST16", 5},
        {"ZMNP", 1},  // inside the flag, and MNP before MN
        {"U", 20},  {"ZYX", 20},   {"V90C", 20}, {"ABC", 20},  {"", 20},
    };
    for (const Case& c : cases) EXPECT_EQ(mrl::get_flags(c.flag), c.row) << c.flag;
}

// --- display_nd ---

constexpr int TOP = 4, LEFT = 14, BOTTOM = 20, RIGHT = 65;  // borders included
// The inside is 20 - 4 - 1 = 15 rows by 65 - 14 - 1 = 50 columns.
constexpr int ROWS = BOTTOM - TOP - 1, COLS = RIGHT - LEFT - 1;

// A raw nodelist of a few lines with DOS line ends; each node's text starts a line.
class NodelistFile {
public:
    // Uses dir_, which is ready because members are initialised in the order they are declared.
    // Moving dir_ below path_ would break this.
    NodelistFile() : path_(dir_ / "NODELIST.001") {}
    // The destructor body runs before the members are destroyed, so the global stream is let go
    // while dir_ still exists.
    ~NodelistFile() { mrl::Nd.reset(); }
    // Adds a line; returns its node_ref (its byte offset).
    std::uint32_t add(const std::string& text) {
        // The size before appending is where the new line will start. The header line is 18
        // characters plus CR and LF, so the first node added gets 20.
        auto at = static_cast<std::uint32_t>(bytes_.size());
        bytes_ += text + "\r\n";
        return at;
    }
    // Call this after the last add(), since it writes out the bytes gathered so far and later
    // lines would not reach the file.
    void open() {
        // Binary mode keeps each CR LF as written, so the offsets returned by add() match the
        // positions in the file.
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes_.data(), 1, bytes_.size(), f);
        std::fclose(f);
        mrl::Nd = TextStream::open(path_);
        // A failed ASSERT returns from this function only; the caller goes on with Nd still null.
        ASSERT_NE(mrl::Nd, nullptr);
    }

private:
    // Must stay ahead of path_, which is built from it.
    mrl::test::TempDir dir_{"windows"};
    std::string path_, bytes_ = ";A A test nodelist\r\n";
};

class NodeInfoTest : public WindowsTest {
protected:
    // Shows slot 0 for a node of this text and type at 2:211/12.0; returns the inside of the
    // window as it was shown while it waited for the key.
    std::vector<std::string> shown(const std::string& node_text, std::uint8_t type = 0) {
        // Local to the call, so the nodelist stays open while the window is shown and Nd is reset
        // on return. Every call starts with a fresh file.
        NodelistFile file;
        std::uint32_t ref = file.add(node_text);
        file.open();
        put_slot(0, {ref, "SYSOP", 2, 211, 12, 0, type});
        kbflush();  // as the callers do after each window
        console.key(keys::Enter);
        mrl::display_nd(0, mrl::qm_colors);
        std::vector<std::string> rows;
        for (int r = 0; r < ROWS; ++r) rows.push_back(text(console.last_presented, TOP + 1 + r, LEFT + 1, COLS));
        return rows;
    }
    // The window after the kit wrote these rows: the last fifteen once it has scrolled.
    static std::vector<std::string> window_of(std::vector<std::string> rows) {
        // With 17 rows written, for example, the first two are dropped and 15 remain. A shorter
        // list is filled with blank rows below.
        if (rows.size() > ROWS) rows.erase(rows.begin(), rows.end() - ROWS);
        rows.resize(ROWS);
        for (auto& r : rows) r = padded(r, COLS);
        return rows;
    }
    // Every row of a node at 2:211/12.0 with these five fields, the type name and descriptions.
    static std::vector<std::string> rows_for(const std::vector<std::string>& fields, const char* type_name,
                                             const std::vector<std::string>& descriptions) {
        // The address is fixed to match the slot that shown() fills; a test with another address
        // has to replace this row itself.
        std::vector<std::string> rows = {"  Z:N/NODE.p - 2:211/12.0"};
        const char* labels[] = {"  BBS Name   - ", "  Origin     - ", "  Sysop      - ", "  Phone      - ",
                                "  Baud       - "};
        // Needs at least five entries in `fields`. Every value is followed by one blank, which an
        // empty field keeps too.
        for (int i = 0; i < 5; ++i) rows.push_back(labels[i] + fields[i] + " ");
        rows.push_back(std::string("  Type       - ") + type_name);
        rows.push_back("");
        rows.push_back("             -  Flags  - ");
        for (const auto& d : descriptions) rows.push_back("     " + d);
        rows.push_back(" ");
        // There are ten rows besides the descriptions, so up to five descriptions fit in the
        // fifteen rows before the top ones scroll away.
        return window_of(rows);
    }
};

TEST_F(NodeInfoTest, FiveFieldsAndNoFlags) {
    // Kept from before the window opens, to compare with the cell beyond the lower right corner
    // and with the whole screen after closing.
    Screen before = kit_screen();
    auto rows = shown("The_Big_Board,Oslo,Ola_Nordmann,47-22-123456,9600", 3);
    EXPECT_EQ(rows, window_of({
                        "  Z:N/NODE.p - 2:211/12.0",
                        "  BBS Name   - The Big Board ",
                        "  Origin     - Oslo ",
                        "  Sysop      - Ola Nordmann ",
                        "  Phone      - 47-22-123456 ",
                        "  Baud       - 9600 ",
                        "  Type       - Host System",
                        "",
                        "             -  Flags  - ",
                        " ",
                    }));
    const Screen& s = console.last_presented;
    EXPECT_EQ(s.at(TOP, LEFT).ch, 0xC9);  // double line
    EXPECT_EQ(s.at(BOTTOM, RIGHT).ch, 0xBC);
    // An unbroken run of the horizontal line character across all 50 columns shows that no title
    // is set into the border.
    EXPECT_EQ(text(s, TOP, LEFT + 1, COLS), std::string(COLS, '\xCD'));  // no title
    EXPECT_EQ(s.at(TOP, LEFT).attr, colour(mrl::POPUP_FRAME));
    EXPECT_EQ(s.at(TOP + 1, LEFT + 1).attr, colour(mrl::POPUP_INSIDE));
    EXPECT_EQ(s.at(BOTTOM + 1, RIGHT + 1), before.at(BOTTOM + 1, RIGHT + 1));  // no shadow

    // Closed, with the screen beneath back and the key left for the caller.
    EXPECT_EQ(kit_screen().cells, before.cells);
    EXPECT_TRUE(kbhit());
}

TEST_F(NodeInfoTest, FlagsDecodeIntoDescriptionsInTheirOrder) {
    struct Case {
        const char* flags;
        std::vector<std::string> descriptions;
    };
    // A flag matching no keyword gives "User defined flags" once, at the place of the first such
    // flag: ABC,CM,XYZ gives it before Crash Mail and not again after. A known flag given twice is
    // described twice.
    const Case cases[] = {
        {"CM,XA,V32B,V42B",
         {"Crash Mail Ok", "Bark and Wazoo file/update", "CCITT V32 9600 full duplex", "CCITT V42 compatible"}},
        {"MNP,MN", {"MNP error correcting", "No ArcMail Compatibilty"}},
        {"U,ABC,XYZ", {"User defined flags"}},
        {"ABC,CM,XYZ", {"User defined flags", "Crash Mail Ok"}},
        {"cm,xa", {"Crash Mail Ok", "Bark and Wazoo file/update"}},
        {"CM,CM", {"Crash Mail Ok", "Crash Mail Ok"}},
        {"MO,H96,PEP", {"Mail Only System", "Hayes V9600", "PEP modem"}},
        {"XC,V29,V33,V34,XR", {"Bark freq  Wazoo file/update", "CCITT V29 9600 half duplex", "CCITT V33 compatible",
                               "CCITT V34 compatible", "Bark and Wazoo freq"}},
    };
    const std::vector<std::string> fields = {"Board", "Place", "Sysop", "1-2-3", "2400"};
    // The flags are the only thing that varies. Type 0 gives "Normal", and shown() discards the
    // previous round's key before the next window opens.
    for (const Case& c : cases)
        EXPECT_EQ(shown("Board,Place,Sysop,1-2-3,2400," + std::string(c.flags)),
                  rows_for(fields, "Normal    ", c.descriptions))
            << c.flags;
}

TEST_F(NodeInfoTest, TwoCommasMoveTheFieldsAfterThemUpOneLabel) {
    // The empty second field is skipped instead of shown blank. Sysop_Name lands under Origin and
    // so on down to CM, which becomes the Baud value and leaves no flags to describe.
    EXPECT_EQ(shown("Board,,Sysop_Name,555-1234,9600,CM", 9),
              rows_for({"Board", "Sysop Name", "555-1234", "9600", "CM"}, "Point      ", {}));
}

TEST_F(NodeInfoTest, MoreThanFiveDescriptionsScrollTheTopRowsAway) {
    // Seven descriptions make 10 + 7 = 17 rows, two more than the window holds.
    auto rows = shown("B,P,S,1,300,CM,XA,XB,XW,XP,XR,V29", 5);
    EXPECT_EQ(rows, window_of({
                        // the address and system name lines are gone
                        "  Origin     - P ",
                        "  Sysop      - S ",
                        "  Phone      - 1 ",
                        "  Baud       - 300 ",
                        "  Type       - Private   ",
                        "",
                        "             -  Flags  - ",
                        "     Crash Mail Ok",
                        "     Bark and Wazoo file/update",
                        "     Bark file/update, Wazoo freq",
                        "     Wazoo freq",
                        "     Bark file/update",
                        "     Bark and Wazoo freq",
                        "     CCITT V29 9600 half duplex",
                        " ",
                    }));
}

TEST_F(NodeInfoTest, FlagTextLongerThanOneFormattedCallIsShownWhole) {
    // Twenty descriptions, over 400 characters: the last of them are the ones left in view.
    std::string flags;
    // Built in step with `flags`, two entries a round, so that both lists keep the same order.
    std::vector<std::string> descriptions;
    for (int i = 0; i < 9; ++i) {
        flags += "HST,MAX,";
        descriptions.push_back("HST USR Courier");
        descriptions.push_back("MAX Microcom AX/96xx");
    }
    flags += "XYZ,V42B";
    descriptions.push_back("User defined flags");
    descriptions.push_back("CCITT V42 compatible");
    // Twenty descriptions make 30 rows, of which the last 15 stay: 14 descriptions and the closing
    // blank row. Text cut short would lose exactly these.
    EXPECT_EQ(shown("B,P,S,1,300," + flags), rows_for({"B", "P", "S", "1", "300"}, "Normal    ", descriptions));
}

TEST_F(NodeInfoTest, UnknownTypeByte) {
    // Row 6 is the type line, after the address and the five fields. With no flags nothing
    // scrolls, so the index holds.
    EXPECT_EQ(shown("B,P,S,1,300", 12)[6], padded("  Type       - Unknown", COLS));
}

TEST_F(NodeInfoTest, NothingReadShowsTheLabelsWithEmptyFields) {
    // The address comes from the slot, so it is still shown when no node text can be read.
    put_slot(0, {5, "SYSOP", 1, 2, 3, 4, 0});  // the nodelist is not open
    console.key(keys::Enter);
    mrl::display_nd(0, mrl::qm_colors);
    std::vector<std::string> rows;
    for (int r = 0; r < ROWS; ++r) rows.push_back(text(console.last_presented, TOP + 1 + r, LEFT + 1, COLS));
    auto expected = rows_for({"", "", "", "", ""}, "Normal    ", {});
    // rows_for() writes the usual 2:211/12.0, while this slot holds 1:2/3.4. Ten rows do not
    // scroll, so the address is still row 0.
    expected[0] = padded("  Z:N/NODE.p - 1:2/3.4", COLS);
    EXPECT_EQ(rows, expected);
}

TEST_F(NodeInfoTest, TheIdleHookDoesNotRunWhileTheWindowIsOpen) {
    // Static so that the hook can count without capturing anything. It keeps its value between
    // runs of the test, hence the reset on the next line.
    static int calls;
    calls = 0;
    kbinfo.idle_hook = [] { ++calls; };
    NodelistFile file;
    // The line is added before open() writes the file, and `file` lives past the display_nd call,
    // so the nodelist is open throughout.
    put_slot(0, {file.add("B,P,S,1,300,CM"), "SYSOP", 1, 2, 3, 4, 0});
    file.open();
    console.idle(91).key(keys::Enter);  // five seconds with the window open
    mrl::display_nd(0, mrl::qm_colors);
    EXPECT_EQ(calls, 0);
    // Proves that the time really passed while the window waited; without it, a count of zero
    // could merely mean that there was no idle time.
    EXPECT_GE(console.elapsed_ms(), 5000u);
    // Cleared so that the counting hook does not stay installed after this test.
    kbinfo.idle_hook = nullptr;
}

}  // namespace
