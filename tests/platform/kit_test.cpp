// The window kit's rules: composition of overlapping windows, output, input, waits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kit.h"
#include "platform/scripted_console.h"

namespace {

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_console(&con);
        videoinit();
    }
    void TearDown() override { set_console(nullptr); }

    static std::string row(int r) { return screen_row_utf8(kit_screen(), r); }
    static std::string cells(int r, int c, int n) { return row(r).substr(0, 0) + bytes(r, c, n); }
    static std::string bytes(int r, int c, int n) { return screen_row_bytes(kit_screen(), r).substr(c, n); }
    static std::uint8_t attr(int r, int c) { return kit_screen().at(r, c).attr; }
    static KeyWord ch(char c) { return static_cast<KeyWord>(static_cast<unsigned char>(c)); }

    ScriptedConsole con;
};

TEST_F(KitTest, ClosingAWindowBringsBackWhatLayBeneath) {
    WHANDLE a = wopen(0, 0, 9, 39, BORDER_DOUBLE, 0x1F, 0x17);
    wputs("under");
    Screen before = kit_screen();
    WHANDLE b = wopen(2, 0, 12, 50, BORDER_SINGLE_DOUBLE, 0x4F, 0x47);
    ASSERT_NE(b, 0);
    wputs("over");
    EXPECT_EQ(bytes(3, 1, 4), "over");
    wclose();
    EXPECT_EQ(kit_screen().cells, before.cells);
    EXPECT_EQ(whandle(), a);

    // Re-activating a window that lies behind brings it to the front with its own cells.
    b = wopen(2, 0, 12, 50, BORDER_SINGLE_DOUBLE, 0x4F, 0x47);
    wputs("over");
    wactiv(a);
    EXPECT_EQ(bytes(1, 1, 5), "under");
    EXPECT_EQ(bytes(3, 1, 4), "    ");  // a's inside covers b's text now
    wactiv(b);
    EXPECT_EQ(bytes(3, 1, 4), "over");
    wcloseall();
    EXPECT_EQ(row(0), std::string(80, ' '));
}

TEST_F(KitTest, BordersTitlesAndMessages) {
    wopen(0, 0, 4, 19, BORDER_DOUBLE, 0x1F, 0x17);
    EXPECT_EQ(row(0).substr(0, 3 * 20), "╔" + [] { std::string s; for (int i = 0; i < 18; ++i) s += "═"; return s; }() + "╗");
    EXPECT_EQ(row(4).substr(0, 3), "╚");
    wopen(5, 0, 8, 19, BORDER_SINGLE_DOUBLE, 0x1F, 0x17);
    EXPECT_EQ(row(5).substr(0, 6), "╓─");
    EXPECT_EQ(row(8).substr(0, 6), "╙─");
    EXPECT_EQ(row(6).substr(0, 3), "║");
    wtitle("AB", TITLE_CENTRE, 0x70);
    EXPECT_EQ(bytes(5, 9, 2), "AB");
    EXPECT_EQ(attr(5, 9), 0x70);
    wtitle("CD", TITLE_RIGHT, 0x70);
    EXPECT_EQ(bytes(5, 17, 2), "CD");
    wmessage("msg", BORDER_BOTTOM, 4, 0x71);
    EXPECT_EQ(bytes(8, 4, 3), "msg");
    wmessage("0123456789012345678901", BORDER_TOP, 1, 0x71);  // never covers the right corner
    EXPECT_EQ(bytes(5, 19, 1), "\xB7");
    WHANDLE none = wopen(9, 0, 11, 79, BORDER_NONE, 0, 0x07);
    ASSERT_NE(none, 0);
    wputs("X");
    EXPECT_EQ(bytes(9, 0, 1), "X");  // no border: the inside is the whole rectangle
    EXPECT_EQ(wopen(20, 0, 25, 10, BORDER_DOUBLE, 0, 0), 0);  // off the screen
}

TEST_F(KitTest, ShadowDarkensRightAndBelowKeepingCharacters) {
    wopen(0, 0, 24, 79, BORDER_NONE, 0, 0x17);
    wputs("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    wputs("\n\n\n\n\n\n\nyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy");
    wopen(7, 20, 14, 63, BORDER_DOUBLE, 0x1F, 0x1E);
    wshadow(0);
    EXPECT_EQ(attr(8, 64), 0);
    EXPECT_EQ(attr(8, 65), 0);
    EXPECT_EQ(attr(8, 66), 0x17);
    EXPECT_EQ(attr(7, 64), 0x17);  // the top row casts no shadow beside it
    EXPECT_EQ(attr(15, 22), 0);
    EXPECT_EQ(attr(15, 21), 0x17);
    wclose();
    EXPECT_EQ(attr(8, 64), 0x17);
}

TEST_F(KitTest, LineEndWrapAndScroll) {
    wopen(0, 0, 4, 11, BORDER_DOUBLE, 0x1F, 0x17);  // inside 3 rows x 10 columns
    wputs("0123456789");  // exactly full: no blank row follows the line end
    wputs("\nab");
    EXPECT_EQ(bytes(1, 1, 10), "0123456789");
    EXPECT_EQ(bytes(2, 1, 2), "ab");
    wputs("cdefghijklm");  // passes the right edge: continues on the next row
    EXPECT_EQ(bytes(2, 1, 10), "abcdefghij");
    EXPECT_EQ(bytes(3, 1, 3), "klm");
    wputs("\nlast");  // past the last row: the inside scrolls up, the top row is lost
    EXPECT_EQ(bytes(1, 1, 10), "abcdefghij");
    EXPECT_EQ(bytes(2, 1, 3), "klm");
    EXPECT_EQ(bytes(3, 1, 4), "last");
}

TEST_F(KitTest, GotoxyRefusesPositionsOutsideTheInside) {
    wopen(0, 0, 4, 11, BORDER_DOUBLE, 0x1F, 0x17);
    EXPECT_EQ(wgotoxy(2, 9), 0);
    for (auto [r, c] : {std::pair{3, 0}, {0, 10}, {-1, 0}, {0, -1}}) {
        EXPECT_EQ(wgotoxy(r, c), -1) << r << "," << c;
    }
    wputs("Z");
    EXPECT_EQ(bytes(3, 10, 1), "Z");
}

TEST_F(KitTest, SetattrChangesAttributesAndKeepsCharacters) {
    wopen(0, 0, 17, 79, BORDER_DOUBLE, 0x1F, 0x17);
    wputs("the bar line");
    wgotoxy(0, 0);
    setattr(0x70, 78);
    EXPECT_EQ(bytes(1, 1, 12), "the bar line");
    EXPECT_EQ(attr(1, 1), 0x70);
    EXPECT_EQ(attr(1, 78), 0x70);
    EXPECT_EQ(attr(2, 1), 0x17);
    EXPECT_EQ(attr(1, 79), 0x1F);  // the border is not inside
}

TEST_F(KitTest, PrintfCentresAndWordWrap) {
    wopen(7, 20, 14, 63, BORDER_DOUBLE, 0x1F, 0x1E);  // inside 42 wide
    wcenters(0, 0x1E, "abcde");  // starts at 21 - 5/2
    EXPECT_EQ(bytes(8, 21 + 19, 5), "abcde");
    wcenters(1, 0x1E, std::string(43, 'w').c_str());  // wider than the inside: not shown
    EXPECT_EQ(bytes(9, 21, 42), std::string(42, ' '));

    std::string long_text(300, 'q');
    wopen(0, 0, 24, 79, BORDER_NONE, 0, 0x07);
    wprintf("%s", long_text.c_str());  // at most 255 characters a call
    int r, c;
    wreadcur(&r, &c);
    EXPECT_EQ(r * 80 + c, 255);

    wopen(0, 0, 5, 11, BORDER_DOUBLE, 0x1F, 0x17);  // 10 wide
    wputsw("one two three four");
    EXPECT_EQ(bytes(1, 1, 10), "one two   ");
    EXPECT_EQ(bytes(2, 1, 10), "three four");
}

// The five search templates: what each accepts and how it shows it.
TEST_F(KitTest, TemplateInput) {
    const std::string x32(32, 'X'), x31(31, 'X');
    const std::string f3 = " '  Enter Net\\Node to search for : ' #DDDDDDDDDDDD ";
    const std::string f4 = "  '  Enter Net to Search for ' #######";
    const std::string f5 = " ' Enter Phone # to search for : ' !C! TTTTTTTTTTTTTTTTTT";
    const std::string f6 = " ' Enter Board to search for : '  !MC! " + x31;
    const std::string f7 = " ' Enter Name to search for : ' !MC! " + x32 + " ";
    struct Case {
        std::string fmt, typed, want;
    } cases[] = {
        {f3, "250/12", "250/12"},
        {f3, "/:.a250-1", "250-1"},               // first character must be a digit; : . never
        {f3, "12345678901234", "1234567890123"},  // a 14th character is ignored
        {f4, "12a3456789", "1234567"},
        {f5, "(555) 12-3x", "(555) 12-3"},
        {f6, "oLD tOWN", "Old Town"},
        {f6, "big_city", "Bigcity"},  // the underscore is refused; c follows g
        {f7, "mARY aNN sMITH", "Mary Ann Smith"},
        {f7, "\b\bab\bc", "Ac"},  // Backspace never goes before the first character
        {f7, "", ""},
        {" ' Find : ' PPPPP", "a_B:/", "a_B:/"},        // P: any printable character
        {" ' Find : ' PPP", "\x01~ \x7f\xe9xyz", "~ x"},  // control bytes and past the ASCII range refused
    };
    for (const auto& tc : cases) {
        videoinit();
        wopen(18, 0, 20, 79, BORDER_DOUBLE, 0x1F, 0x1E);
        for (char c : tc.typed) con.key(ch(c));
        con.key(keys::Up);  // a key without a character is ignored
        con.key(keys::Enter);
        char buf[100];
        std::memset(buf, 'z', sizeof buf);
        ASSERT_EQ(winputsf(buf, tc.fmt.c_str()), 0) << tc.fmt;
        EXPECT_EQ(std::string(buf), tc.want) << tc.fmt << " typed " << tc.typed;
    }
    // Keypad digits carry their digit, as with NumLock on; a key no PC key matches types nothing.
    videoinit();
    wopen(18, 0, 20, 79, BORDER_DOUBLE, 0x1F, 0x1E);
    con.keys({keys::Pad2, keys::Pad5, keys::None, keys::Pad0, keys::GreySlash, keys::Pad1, keys::Enter});
    char keypad[100];
    ASSERT_EQ(winputsf(keypad, f3.c_str()), 0);
    EXPECT_EQ(std::string(keypad), "250/1");
    videoinit();
    wopen(18, 0, 20, 79, BORDER_DOUBLE, 0x1F, 0x1E);
    con.keys({ch('1'), ch('2'), keys::Esc});
    char buf[100] = "junk";
    EXPECT_EQ(winputsf(buf, f3.c_str()), 1);
    EXPECT_EQ(buf[0], '\0');
    // The prompt shows at the cursor, the typed characters after it.
    EXPECT_EQ(bytes(19, 1, 35), "  Enter Net\\Node to search for : 12");
}

int idle_calls = 0;
void count_idle() { ++idle_calls; }

TEST_F(KitTest, KeyWaitsRunTheIdleHookAndTimeOut) {
    idle_calls = 0;
    kbinfo.idle_hook = count_idle;
    con.idle(18).key(keys::F1);
    EXPECT_EQ(getxch(), keys::F1);
    EXPECT_GE(idle_calls, 5);  // about a second of waiting, the hook running all along

    con.typeahead(keys::F2).idle(50);
    std::uint32_t t0 = biostime();
    EXPECT_EQ(waitkeyt(45), -1);  // the key typed before the wait is discarded
    EXPECT_GE(biostime() - t0, 45u);
    EXPECT_LT(biostime() - t0, 48u);

    con.idle(10).key(keys::F3);
    EXPECT_EQ(waitkeyt(45), keys::F3);

    con.typeahead(keys::F4).key(keys::F5);
    EXPECT_EQ(waitkey(), keys::F5);  // waitkey discards what was waiting first
}

TEST_F(KitTest, TimedWaitSpanningMidnightStillLasts) {
    ScriptedConsole late;  // the timer count starts again from 0 at midnight
    late.set_time_of_day(TimeOfDay{23, 59, 59});
    late.idle(60);
    set_console(&late);
    EXPECT_EQ(waitkeyt(45), -1);
    EXPECT_GE(late.elapsed_ms(), 2400u);
    set_console(&con);
}

TEST_F(KitTest, PlainInputGivesExtendedKeysAsZeroThenScanCode) {
    con.keys({keys::PgDn, ch('a'), keys::Esc});
    EXPECT_EQ(getch_raw(), 0);
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch_raw(), 0x51);
    EXPECT_EQ(getch_raw(), 'a');
    EXPECT_EQ(getch_raw(), 27);
    EXPECT_THROW(getch_raw(), ScriptEnded);
}

TEST_F(KitTest, ErrorBoxShowsBeepsWaitsAndCloses) {
    wopen(0, 0, 24, 79, BORDER_NONE, 0, 0x17);
    Screen before = kit_screen();
    con.key(keys::Space);
    wperror(" Couldn't find QM.SYS on the path ");
    EXPECT_EQ(con.beeps, 1);
    std::string shown = screen_row_utf8(con.last_presented, 10) + screen_row_utf8(con.last_presented, 11);
    EXPECT_NE(shown.find("[ Error ]"), std::string::npos);
    EXPECT_NE(shown.find(" Couldn't find QM.SYS on the path "), std::string::npos);
    EXPECT_EQ(kit_screen().cells, before.cells);
    EXPECT_TRUE(con.script_done());
}

TEST_F(KitTest, ScreenSaveRestoreAroundAClearedScreen) {
    wopen(0, 0, 17, 79, BORDER_DOUBLE, 0x1F, 0x17);
    wputs("list");
    Screen before = kit_screen();
    ScreenCopy copy = ssave();
    ASSERT_TRUE(copy);
    clrscr();
    EXPECT_EQ(row(1), std::string(80, ' '));
    srestore(std::move(copy));
    EXPECT_EQ(kit_screen().cells, before.cells);
    kit_fail_next_ssave();
    EXPECT_FALSE(ssave());
    EXPECT_TRUE(ssave());
}

TEST_F(KitTest, PrinterJobsTurnLineEndsIntoCrLf) {
    wopen(0, 0, 3, 9, BORDER_DOUBLE, 0x1F, 0x17);
    wputs("ab\ncd");
    prn_begin();
    prnputs("x\ny");
    prnscreen(1, 1, 2, 3);
    EXPECT_TRUE(prn_end());
    ASSERT_EQ(con.jobs.size(), 1u);
    EXPECT_EQ(con.jobs[0], "x\r\nyab \r\ncd \r\n");
    con.printer_fails = true;
    prn_begin();
    prnputs("z");
    std::string err;
    EXPECT_FALSE(prn_end(&err));
    EXPECT_FALSE(err.empty());
}

}  // namespace
