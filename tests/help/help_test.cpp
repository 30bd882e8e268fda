// The help window: its frame and title, the three pages and their footers, the page keys.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "help/help.h"
#include "platform/kit.h"
#include "platform/scripted_console.h"
#include "support/colours.h"

namespace {

using mrl::test::colour;
using mrl::test::DISTINCT_COLOURS;
// Zero-based screen cells. The frame runs from row 2 to row 22 and from column 4 to column 75, so
// the inside starts one cell further in: rows 3 to 21 and columns 5 to 74.
constexpr int INSIDE_TOP = 3, INSIDE_LEFT = 5, INSIDE_ROWS = 19, INSIDE_COLS = 70;

// The leading newline leaves the top row blank. The two newlines before the last line put that
// line on row 12, counted from 0. Trailing blanks don't matter, since rows_of pads each row
// anyway.
const char* const PAGE1 =
    "\n   F1   - Help System        F2    - *Edit Current \n"
    "   F3   - Search Menu        F4    - Print Menu \n"
    "   F9   - Shell to DOS       F10   - Exit   \n"
    "   Alt-X  - Exit             Esc   - Backs you out\n"
    "   PgUp - One Page Up        PgDn  - One Page Down\n"
    "   Up   - One Line Up        Down  - One Line Down\n"
    "   Home - Top of Nodelist    End   - End of Nodelist \n"
    "   Ctrl-PgUp - 10 pages up   Ctrl-PgDn - 10 pages down \n"
    "   Return or Space - information on system as it appears in Nodelist\n"
    "\n\n   --[ * unimplemented as yet]-- \n";

// Eighteen lines for nineteen rows, so the bottom row of the inside must come out blank.
const char* const PAGE2 =
    "   F1   - Help System\n"
    "   F2   - *Edit Node # [unimplemented]\n"
    "   F3   - Search Net/Node# #\n"
    "   F4   - Search Net # \n"
    "   F5   - Search Phone# \n"
    "   F6   - Search Board  [allows partial match] \n"
    "   F7   - Search Sysop [allows partial match] \n"
    "   F8   - Print Menu \n"
    "   F9   - Shell to DOS \n"
    "   F10 , Alt-X  - Exit \n"
    "   Esc  - Backs you out\n"
    "   Return Space - Extra Information \n"
    "   PgUp PgDn    - One Page Up or Down  \n"
    "   Down Up      - One Line Up or Down \n"
    "   Ctrl-PgUp Ctrl-PgDn +/- 10 pages to current \n"
    "   grey + grey - after search cycles through found buffer\n"
    "   Del   - Cancel Search Buffer \n"
    "   Ins   - Add to Search Buffer \n";

// Indexed by the zero-based page. Each text is padded to 24 columns, the width that footer()
// reads, so a shorter footer has to cover a longer one completely.
const char* const FOOTERS[] = {"     [ PgDn / esc ]     ", " [ PgUp / PgDn / esc ]  ",
                               "     [ PgUp / esc ]     "};

// The 19 rows of the inside that a text of short lines leaves, blank-padded to 70.
std::vector<std::string> rows_of(const std::string& text) {
    // Starting from blank rows means only printed characters need placing; whatever a line leaves
    // unfilled already counts as padding.
    std::vector<std::string> rows(INSIDE_ROWS, std::string(INSIDE_COLS, ' '));
    int r = 0, c = 0;
    for (char ch : text) {
        if (ch == '\n') {
            ++r, c = 0;
            continue;
        }
        // at() checks both indexes, so an expected text with too many rows or a line over 70
        // characters throws instead of writing out of bounds.
        rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c++)) = ch;
    }
    return rows;
}

// Shared by the whole test process, so SetUp has to reset it for each test.
int hook_calls = 0;
void counting_hook() { ++hook_calls; }

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_console(&con);
        videoinit();
        hook_calls = 0;
    }
    void TearDown() override {
        // The hook and the console pointer are global to the kit, while con dies with the fixture;
        // both are cleared so that nothing points at a finished test.
        kbinfo.idle_hook = nullptr;
        set_console(nullptr);
    }

    // Runs help with the keys given; the script running out leaves the window open to look at.
    void help_until_script_ends(std::initializer_list<KeyWord> ks, const char* ver = "2.45c") {
        con.keys(ks);
        EXPECT_THROW(mrl::do_help(ver, DISTINCT_COLOURS.data()), ScriptEnded);
    }

    static std::string bytes(int r, int c, int n) { return screen_row_bytes(kit_screen(), r).substr(c, n); }
    static std::uint8_t attr(int r, int c) { return kit_screen().at(r, c).attr; }
    static std::vector<std::string> inside() {
        std::vector<std::string> rows;
        for (int r = 0; r < INSIDE_ROWS; ++r) rows.push_back(bytes(INSIDE_TOP + r, INSIDE_LEFT, INSIDE_COLS));
        return rows;
    }
    // The footer is centred in the 72-column frame: 4 + (72 - 24) / 2 = 28, so it covers columns
    // 28 to 51.
    static std::string footer() { return bytes(22, 28, 24); }

    ScriptedConsole con;
};

TEST_F(HelpTest, WindowTitleShadowAndFirstPage) {
    help_until_script_ends({});
    // Single-line top and bottom, double-line sides, in element 9.
    EXPECT_EQ(bytes(2, 4, 2), "\xD6\xC4");
    EXPECT_EQ(bytes(22, 75, 1), "\xBD");
    EXPECT_EQ(bytes(12, 4, 1), "\xBA");
    EXPECT_EQ(attr(2, 4), colour(mrl::POPUP_FRAME));
    EXPECT_EQ(attr(12, 75), colour(mrl::POPUP_FRAME));
    // The last cell of the inside, row 21 and column 74, shows that the fill reaches the far
    // corner.
    EXPECT_EQ(attr(INSIDE_TOP + 18, INSIDE_LEFT + 69), colour(mrl::POPUP_INSIDE));
    // The shadow: two columns to the right and one row below, black.
    EXPECT_EQ(attr(3, 76), 0);
    EXPECT_EQ(attr(23, 77), 0);
    EXPECT_EQ(attr(23, 6), 0);
    // The shadow starts one row below the top of the frame, so the cell beside the top right
    // corner keeps its colour.
    EXPECT_NE(attr(2, 76), 0);

    // The title, centred in the top border, the version right after "v" and then a blank.
    std::string top = bytes(2, 0, 80);
    std::size_t at = top.find("Quaymail Marlet v2.45c ");
    ASSERT_NE(at, std::string::npos) << top;
    // Searches leftwards from column 74, the last one before the corner, past the border's line
    // characters. It stops at the blank that closes the title, and adding 1 gives the position
    // just after it.
    std::size_t end = top.find_last_not_of("\xC4\xB7", 74) + 1;  // just after the title's blank
    EXPECT_EQ(top[end - 1], ' ');
    std::size_t len = end - at;
    // Both the frame's left column and its width of 72 enter the sum. A title of 40 characters
    // would start at 4 + 16 = 20; with an odd length the spare column falls on the right.
    EXPECT_EQ(at, 4 + (72 - len) / 2);
    EXPECT_GT(len, std::string("Quaymail Marlet v2.45c ").size()) << "a credit follows the version";
    EXPECT_EQ(attr(2, static_cast<int>(at)), colour(mrl::POPUP_FRAME));

    // Page 0 fits the inside: its first words are on the top row, its last on a row of its own.
    std::vector<std::string> rows = inside();
    EXPECT_EQ(rows[0].substr(0, 15), "Marlet browses ");
    bool last_seen = false;
    for (const auto& r : rows) last_seen = last_seen || r.find("The next two pages list the keys.") == 0;
    EXPECT_TRUE(last_seen);
    EXPECT_EQ(footer(), FOOTERS[0]);
    EXPECT_EQ(attr(22, 28), colour(mrl::PROMPT));
    EXPECT_EQ(attr(22, 51), colour(mrl::PROMPT));
    // Column 52 is the first one after the footer, where the border's own colour must resume.
    EXPECT_EQ(attr(22, 52), colour(mrl::POPUP_FRAME));
}

TEST_F(HelpTest, PageKeysTurnThePagesAndNothingElseDoes) {
    // Page 0 has no expected text in this test, so a run without keys supplies the reference for
    // the cases that should end there.
    const std::string page0_rows = [this] {
        help_until_script_ends({});
        std::string all;
        for (const auto& r : inside()) all += r;
        return all;
    }();
    // `page` is the zero-based page expected once the keys run out. Paging stops at both ends and
    // does not wrap: PgDn, PgUp, PgUp ends on page 0, and a third PgDn stays on page 2.
    struct Case {
        const char* name;
        std::vector<KeyWord> keys;
        int page;
    } cases[] = {
        {"PgDn", {keys::PgDn}, 1},
        {"PgDn PgDn", {keys::PgDn, keys::PgDn}, 2},
        {"a third PgDn stays", {keys::PgDn, keys::PgDn, keys::PgDn}, 2},
        {"PgUp back to 1", {keys::PgDn, keys::PgDn, keys::PgUp}, 1},
        {"PgUp PgUp back to 0", {keys::PgDn, keys::PgDn, keys::PgUp, keys::PgUp}, 0},
        {"PgUp on page 0", {keys::PgUp}, 0},
        {"further PgUp", {keys::PgDn, keys::PgUp, keys::PgUp}, 0},
        {"arrows, function keys, letters",
         {keys::Down, keys::Up, keys::Home, keys::End, keys::F1, keys::F10, keys::AltX, keys::Enter,
          keys::Space, key_for_char('q'), key_for_char('x'), keys::GreyPlus, keys::CtrlPgDn},
         0},
        {"inert keys on page 1", {keys::PgDn, keys::Down, keys::F3, key_for_char('Q')}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        videoinit();
        // Assigning a new value keeps con at the address given to set_console in SetUp, so it need
        // not be registered again.
        con = ScriptedConsole{};
        for (KeyWord k : c.keys) con.key(k);
        EXPECT_THROW(mrl::do_help("2.45c", DISTINCT_COLOURS.data()), ScriptEnded);
        std::vector<std::string> rows = inside();
        if (c.page == 0) {
            std::string all;
            for (const auto& r : rows) all += r;
            EXPECT_EQ(all, page0_rows);
        } else {
            // Whole inside compared: nothing of a longer page is left under a shorter one.
            EXPECT_EQ(rows, rows_of(c.page == 1 ? PAGE1 : PAGE2));
        }
        EXPECT_EQ(footer(), FOOTERS[c.page]);
        EXPECT_EQ(attr(22, 28), colour(mrl::PROMPT));
        EXPECT_EQ(attr(INSIDE_TOP + 18, INSIDE_LEFT), colour(mrl::POPUP_INSIDE));
    }
}

// With the present-day view on, F2 finds: both key pages say so in the line the old F2 took.
TEST_F(HelpTest, PresentDayViewNamesF2AsFind) {
    // Works on its own copy of the page. If old_line is missing, find returns npos and replace
    // throws, so a changed page text can't slip through unnoticed. The new text may differ in
    // length because rows_of pads the row again.
    auto with_line = [](std::string page, const std::string& old_line, const std::string& new_line) {
        page.replace(page.find(old_line), old_line.size(), new_line);
        return page;
    };
    const std::string pages[] = {
        with_line(PAGE1, "F2    - *Edit Current ", "F2    - Find Anywhere"),
        with_line(PAGE2, "F2   - *Edit Node # [unimplemented]", "F2   - Find any text in any node's line"),
    };
    ::setenv("MARLET_MODERN", "1", 1);
    // Page 0 is left out because it lists no keys. Page n takes n presses of PgDn and is compared
    // with pages[n - 1].
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        videoinit();
        con = ScriptedConsole{};
        for (int i = 0; i < page; ++i) con.key(keys::PgDn);
        EXPECT_THROW(mrl::do_help("2.45c", DISTINCT_COLOURS.data()), ScriptEnded);
        EXPECT_EQ(inside(), rows_of(pages[page - 1]));
    }
    ::unsetenv("MARLET_MODERN");
}

TEST_F(HelpTest, EscClosesFromEveryPageDiscardingWhatFollows) {
    for (int pages_down = 0; pages_down <= 2; ++pages_down) {
        SCOPED_TRACE(pages_down);
        videoinit();
        con = ScriptedConsole{};
        // A full-screen window with text gives the screen known contents, so the later comparison
        // can tell whether help restored what it covered.
        wopen(0, 0, 24, 79, BORDER_NONE, 0x17, 0x17);
        wputs("what lies beneath");
        Screen before = kit_screen();
        kbinfo.idle_hook = counting_hook;
        for (int i = 0; i < pages_down; ++i) con.key(keys::PgDn);
        // The 'z' must be ignored, Esc must close help, and the two typed-ahead keys must be
        // consumed without reaching the caller.
        con.key(key_for_char('z')).key(keys::Esc).typeahead(keys::Down).typeahead(keys::Enter);
        // Called without EXPECT_THROW: if Esc did not close the window, the script would run out
        // and ScriptEnded would fail the test.
        mrl::do_help("2.45c", DISTINCT_COLOURS.data());
        EXPECT_TRUE(con.script_done()) << "the keys after Esc are discarded";
        EXPECT_EQ(kit_screen().cells, before.cells);
        EXPECT_EQ(hook_calls, 0) << "the status line and clock stand still in help";
    }
}

TEST_F(HelpTest, TitleCarriesTheVersionAndStaysWithinTheBorder) {
    // A version unlike the one in the other tests shows that the title uses the argument.
    help_until_script_ends({}, "9.99z");
    EXPECT_NE(bytes(2, 0, 80).find("Quaymail Marlet v9.99z "), std::string::npos);

    // A version text far too long: the title is cut to the inside's width, corners kept.
    videoinit();
    con = ScriptedConsole{};
    std::string ver(120, '7');
    help_until_script_ends({}, ver.c_str());
    // "Quaymail Marlet v" takes 17 columns, which leaves 53 of the 70 for the version's 120
    // digits.
    EXPECT_EQ(bytes(2, 5, 70), "Quaymail Marlet v" + std::string(53, '7'));
    EXPECT_EQ(bytes(2, 4, 1), "\xD6");
    EXPECT_EQ(bytes(2, 75, 1), "\xB7");
}

}  // namespace
