// The main screen's windows and the command loop's keys, on an index whose entries read empty.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "loop/loop_fixture.h"

namespace mrl::test {
namespace {

const std::string HEADING =
    " z:n/n.p \xC4\xC4\xC4\xC4 Sysop \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Board "
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Place \xC4\xC4\xC4 Phone "
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Baud ";

class OpeningTest : public MainScreen {};

TEST_F(OpeningTest, WindowsBordersAndMenuLines) {
    opening(version, banner, qm_colors);
    EXPECT_EQ(whandle(), MAIN);

    // The list window and its heading over the whole top border.
    ASSERT_EQ(HEADING.size(), 78u);
    EXPECT_EQ(bytes(0, 0, 1), "\xC9");
    EXPECT_EQ(bytes(0, 1, 78), HEADING);
    EXPECT_TRUE(attrs_are(0, 1, 78, colour(LIST_BAR)));
    EXPECT_EQ(attr_at(0, 0), colour(FRAME));
    EXPECT_EQ(bytes(17, 0, 1), "\xC8");
    EXPECT_EQ(attr_at(17, 40), colour(FRAME));
    EXPECT_TRUE(attrs_are(5, 1, 78, colour(LIST_TEXT)));

    // STATUS, without a border, lies in front of USER.
    EXPECT_EQ(bytes(18, 0, 80), std::string(80, ' '));
    EXPECT_TRUE(attrs_are(18, 0, 80, colour(LIST_TEXT)));

    // The main menu in front of the print menu.
    const int len = static_cast<int>(std::strlen(banner));
    auto check_menu = [&](const char* title, const char* line1, const char* line2) {
        EXPECT_EQ(bytes(21, 0, 1), "\xD6");
        EXPECT_EQ(bytes(21, 4, static_cast<int>(std::strlen(title))), title);
        EXPECT_EQ(attr_at(21, 4), colour(MENU_TEXT));
        EXPECT_EQ(bytes(21, 78 - len, len), banner);
        EXPECT_TRUE(attrs_are(21, 78 - len, len, colour(LIST_BAR)));
        EXPECT_EQ(bytes(21, 78, 2), "\xC4\xB7");  // one border cell before the corner
        EXPECT_EQ(bytes(24, 46, static_cast<int>(std::strlen(version))), version);
        EXPECT_EQ(attr_at(24, 46), colour(LIST_BAR));
        EXPECT_EQ(bytes(22, 1, static_cast<int>(std::strlen(line1))), line1);
        EXPECT_EQ(bytes(23, 1, static_cast<int>(std::strlen(line2))), line2);
        EXPECT_TRUE(attrs_are(22, 1, 78, colour(MENU_TEXT)));
        EXPECT_EQ(attr_at(22, 0), colour(FRAME));
    };
    check_menu(" [ Main Menu ] ",
               "  f1 - Help       f3 - For Node  f5 - Phone #   f7 - Sysop      f9  - Shell",
               "  f2 - Edit       f4 - For Net   f6 - Board     f8 - Print      f10 - Exit ");

    wactiv(PRINT);
    check_menu(" [ Print Menu ] ",
               "  f1 - Help       f3 - Marked    f5 - Search    f7 - Region     f10 - Exit",
               "  f2 - Edit       f4 - Current   f6 - Window    f8 - Net        esc - back  ");

    wactiv(USER);
    EXPECT_EQ(bytes(18, 0, 1), "\xC9");
    EXPECT_EQ(attr_at(18, 0), colour(POPUP_FRAME));
    EXPECT_EQ(attr_at(19, 1), colour(POPUP_INSIDE));

    // act_search_win puts the browsing screen back, MAIN the target of output.
    act_search_win();
    EXPECT_EQ(whandle(), MAIN);
    EXPECT_EQ(bytes(18, 0, 80), std::string(80, ' '));
    EXPECT_EQ(bytes(21, 4, 15), " [ Main Menu ] ");
}

class LoopKeysTest : public MainScreen {
protected:
    void SetUp() override {
        MainScreen::SetUp();
        MAX_PAGE = 20;
        clock = 0;  // no time of day in the status rows, so that whole screens compare
    }
    // A fresh run of the loop: the about box left to close by itself, then `script`.
    LoopEnd fresh_run(const std::function<void(ScriptedConsole&)>& script) {
        TearDown();
        SetUp();
        console.idle(45);
        script(console);
        return run_loop();
    }
};

// Key words of a US keyboard: the X key's scan code 0x2D with its characters.
constexpr KeyWord SmallX = 0x2D78, CapitalX = 0x2D58, CtrlX = 0x2D18;
constexpr KeyWord TopRow2 = 0x0332;  // the 2 above the letters
// Keypad digits with NumLock on: the cursor keys' scan codes with a digit character.
using keys::Pad1, keys::Pad2, keys::Pad3, keys::Pad7, keys::Pad8, keys::Pad9;

struct KeyCase {
    const char* what;
    std::vector<KeyWord> keys;
    bool ends;
    std::uint32_t page;
    std::int32_t half;
    std::int16_t row;
};

const KeyCase key_cases[] = {
    {"x ends like Alt-X", {SmallX}, true, 0, 0, 0},
    {"X ends like Alt-X", {CapitalX}, true, 0, 0, 0},
    {"Ctrl-X ends like Alt-X", {CtrlX}, true, 0, 0, 0},
    {"Alt-X", {keys::AltX}, true, 0, 0, 0},
    {"F10", {keys::F10}, true, 0, 0, 0},
    {"keypad 9 pages back like PgUp", {Pad9}, false, 20, 1, 0},
    {"PgUp", {keys::PgUp}, false, 20, 1, 0},
    {"keypad 3 pages on like PgDn", {Pad3, Pad3}, false, 2, 0, 0},
    {"PgDn", {keys::PgDn}, false, 1, 1, 0},
    {"keypad 2 twice", {Pad2, Pad2}, false, 1, 0, 2},
    {"keypad 8 after Down", {keys::Down, Pad8}, false, 1, 0, 0},
    {"Up from the top", {keys::Up}, false, 20, 1, 15},
    {"keypad 1 is End", {Pad1}, false, 20, 1, 0},
    {"keypad 7 is Home", {keys::End, keys::Down, Pad7}, false, 1, 0, 0},
    {"Ctrl-PgDn", {keys::CtrlPgDn}, false, 11, 0, 0},
    {"Ctrl-PgUp", {keys::CtrlPgUp}, false, 11, 0, 0},
    {"the digit 2 of the top row is not Down", {TopRow2}, false, 1, 0, 0},
    {"Shift-F1, F2 and Esc do nothing", {keys::ShiftF1, keys::F2, keys::Esc}, false, 1, 0, 0},
    {"a key no PC key matches does nothing", {keys::None, keys::None}, false, 1, 0, 0},
};

TEST_F(LoopKeysTest, KeysAreToldApartByScanCodeAlone) {
    for (const KeyCase& k : key_cases) {
        SCOPED_TRACE(k.what);
        TearDown();
        SetUp();
        console.idle(45);  // the about box closes by itself
        for (KeyWord key : k.keys) console.key(key);
        const LoopEnd end = run_loop();
        if (k.ends) {
            EXPECT_EQ(end, LoopEnd::Program);
            EXPECT_EQ(status, 0);
            continue;
        }
        EXPECT_EQ(end, LoopEnd::Script);
        EXPECT_EQ(page_count, k.page);
        EXPECT_EQ(pages_read, k.half);
        EXPECT_EQ(line_count, k.row);
        EXPECT_EQ(display_mode, DISPLAY_BROWSING);
        EXPECT_FALSE(kit_screen().cursor_visible);
    }
}

TEST_F(LoopKeysTest, KeysWithoutAnActionLeaveTheScreenAsItWas) {
    fresh_run([](ScriptedConsole&) {});
    const Screen untouched = kit_screen();
    fresh_run([](ScriptedConsole& c) { c.keys({keys::ShiftF1, keys::F2, keys::Esc, keys::None, key_for_char('q')}); });
    EXPECT_EQ(kit_screen().cells, untouched.cells);
    EXPECT_EQ(console.suspends, 0);
    EXPECT_EQ(console.beeps, 0);
}

TEST_F(LoopKeysTest, BeforeTheFirstKeyTheBarIsOnTheFirstLine) {
    console.idle(45);
    EXPECT_EQ(run_loop(), LoopEnd::Script);
    EXPECT_EQ(page_count, 1u);
    EXPECT_EQ(line_count, 0);
    EXPECT_EQ(whandle(), MAIN);
    EXPECT_TRUE(attrs_are(1, 1, 78, colour(LIST_BAR)));
    EXPECT_TRUE(attrs_are(2, 1, 78, colour(LIST_TEXT)));
    EXPECT_NE(kbinfo.idle_hook, nullptr);
}

// The prompts: the prompt text, then what the template let through.
struct PromptCase {
    const char* what;
    KeyWord key;
    const char* typed;
    std::string prompt;
    std::string shown;
};

const PromptCase prompt_cases[] = {
    {"F3: digits, dash and slash after a first digit", keys::F3, "a1:2/3.4-5", "  Enter Net\\Node to search for : ",
     "12/34-5"},
    {"F3: thirteen at most", keys::F3, "12345678901234567", "  Enter Net\\Node to search for : ",
     "1234567890123"},
    {"F4: seven digits", keys::F4, "12a3456789", "  Enter Net to Search for ", "1234567"},
    {"F5: phone characters", keys::F5, "(206) 555-x1", " Enter Phone # to search for : ", "(206) 555-1"},
    {"F6: mixed case", keys::F6, "oLD tOWN_", " Enter Board to search for : ", "Old Town"},
    {"F6: 31 characters", keys::F6, "abcdefghijklmnopqrstuvwxyz0123456789", " Enter Board to search for : ",
     "Abcdefghijklmnopqrstuvwxyz01234"},
    {"F7: mixed case", keys::F7, "oLD tOWN_", " Enter Name to search for : ", "Old Town"},
    {"F7: 32 characters", keys::F7, "abcdefghijklmnopqrstuvwxyz0123456789", " Enter Name to search for : ",
     "Abcdefghijklmnopqrstuvwxyz012345"},
};

TEST_F(LoopKeysTest, SearchPromptsReadUnderTheirTemplates) {
    for (const PromptCase& p : prompt_cases) {
        SCOPED_TRACE(p.what);
        TearDown();
        SetUp();
        console.idle(45).key(p.key).text(p.typed);
        ASSERT_EQ(run_loop(), LoopEnd::Script);  // still at the prompt
        std::string expected = p.prompt + p.shown;
        expected.resize(78, ' ');
        EXPECT_EQ(bytes(19, 1, 78), expected);
        EXPECT_EQ(whandle(), USER);
        EXPECT_EQ(attr_at(18, 0), colour(POPUP_FRAME));
        EXPECT_TRUE(attrs_are(19, 1, 78, colour(POPUP_INSIDE)));
        EXPECT_EQ(display_mode, DISPLAY_SEARCHING);
        EXPECT_TRUE(kit_screen().cursor_visible);
    }
}

TEST_F(LoopKeysTest, EscAtAPromptRunsNothing) {
    fresh_run([](ScriptedConsole& c) { c.key(keys::Down); });
    const Screen browsing = kit_screen();
    for (KeyWord key : {keys::F3, keys::F4, keys::F5, keys::F6, keys::F7}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(fresh_run([&](ScriptedConsole& c) { c.key(keys::Down).key(key).text("12").key(keys::Esc); }),
                  LoopEnd::Script);
        EXPECT_EQ(whandle(), MAIN);
        EXPECT_EQ(display_mode, DISPLAY_BROWSING);
        EXPECT_EQ(line_count, 1);
        EXPECT_EQ(kit_screen().cells, browsing.cells);  // STATUS in front again, the list as it was
        EXPECT_FALSE(kit_screen().cursor_visible);
    }
}

// With no nodelist lines the phone and board searches find nothing.
TEST_F(LoopKeysTest, PhoneAndBoardNotFoundWaitForAKey) {
    fresh_run([](ScriptedConsole&) {});
    const Screen browsing = kit_screen();
    struct {
        KeyWord key;
        const char* message;
    } cases[] = {{keys::F5, " Phone number not found !!!"}, {keys::F6, " Board was not found in list !!!! "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_EQ(fresh_run([&](ScriptedConsole& con) { con.key(c.key).text("555").key(keys::Enter); }),
                  LoopEnd::Script);  // waiting under the message
        const std::string msg = c.message;
        EXPECT_EQ(bytes(19, 1, static_cast<int>(msg.size())), msg);
        EXPECT_EQ(display_mode, DISPLAY_SEARCHING);

        // A key takes the message away and goes no further; the list is drawn again.
        ASSERT_EQ(fresh_run([&](ScriptedConsole& con) { con.key(c.key).text("555").key(keys::Enter).key(keys::Down); }),
                  LoopEnd::Script);
        EXPECT_EQ(line_count, 0);
        EXPECT_EQ(whandle(), MAIN);
        EXPECT_EQ(kit_screen().cells, browsing.cells);
    }
}

}  // namespace
}  // namespace mrl::test
