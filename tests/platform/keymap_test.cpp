// Terminal keys to PC key words, checked as tables; a failure names the input.
#include <gtest/gtest.h>

#define NCURSES_NOMACROS
#include <curses.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/keymap.h"
#include "platform/scripted_console.h"

namespace {

std::string hex(std::optional<KeyWord> k) {
    if (!k) return "none";
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", *k);
    return buf;
}

struct ByteCase {
    unsigned char byte;
    std::optional<KeyWord> want;
};

TEST(Keymap, PlainBytes) {
    const ByteCase cases[] = {
        {'x', 0x2D78},  {'X', 0x2D58},  {'1', 0x0231},  {'!', 0x0221},  {' ', 0x3920},
        {'/', 0x352F},  {'?', 0x353F}, {'a', 0x1E61}, {'z', 0x2C7A}, {'Q', 0x1051},
        {'0', 0x0B30},  {'=', 0x0D3D},  {'_', 0x0C5F},  {'\\', 0x2B5C}, {'|', 0x2B7C},
        {'`', 0x2960},  {'~', 0x297E},  {';', 0x273B},  {'"', 0x2822},  {',', 0x332C},
        {'.', 0x342E},  {'>', 0x343E},  {'[', 0x1A5B},  {'}', 0x1B7D},  {'@', 0x0340},
        // + and - are the grey keys wherever they are typed
        {'+', 0x4E2B},  {'-', 0x4A2D},
        // control bytes
        {0x18, 0x2D18}, {0x01, 0x1E01}, {0x1A, 0x2C1A}, {0x03, 0x2E03}, {0x0D, 0x1C0D},
        {0x0A, 0x1C0D}, {0x09, 0x0F09}, {0x08, 0x0E08}, {0x7F, 0x0E08}, {0x1B, 0x011B},
        {0x00, 0x0300}, {0x1C, 0x2B1C},
        // beyond ASCII: no PC key
        {0x80, std::nullopt}, {0xC3, std::nullopt}, {0xFF, std::nullopt},
    };
    for (const ByteCase& c : cases)
        EXPECT_EQ(hex(pc_key_for_byte(c.byte)), hex(c.want)) << "byte 0x" << std::hex << int{c.byte};
}

TEST(Keymap, EveryAsciiByteHasAKeyWithItsCharacter) {
    for (int b = 1; b < 128; ++b) {
        auto k = pc_key_for_byte(static_cast<unsigned char>(b));
        ASSERT_TRUE(k) << "byte 0x" << std::hex << b;
        EXPECT_NE(scan_of(*k), 0) << "byte 0x" << std::hex << b;
        // Enter, Backspace and Esc give the PC's characters for them; every other byte itself.
        if (b != 0x0A && b != 0x7F) {
            EXPECT_EQ(char_of(*k), b) << "byte 0x" << std::hex << b;
        }
    }
}

TEST(Keymap, AltLetters) {
    const ByteCase cases[] = {
        {'x', 0x2D00}, {'X', 0x2D00}, {'a', 0x1E00}, {'m', 0x3200}, {'Z', 0x2C00},
        {'1', std::nullopt}, {'[', std::nullopt}, {' ', std::nullopt}, {0x1B, std::nullopt},
    };
    for (const ByteCase& c : cases)
        EXPECT_EQ(hex(pc_key_for_alt(c.byte)), hex(c.want)) << "Esc then byte 0x" << std::hex << int{c.byte};
}

struct CursesCase {
    const char* what;
    int code;
    const char* name;
    std::optional<KeyWord> want;
};

TEST(Keymap, CursesKeys) {
    const CursesCase cases[] = {
        {"F1", KEY_F(1), "KEY_F(1)", 0x3B00},
        {"F2", KEY_F(2), "KEY_F(2)", 0x3C00},
        {"F9", KEY_F(9), "KEY_F(9)", 0x4300},
        {"F10", KEY_F(10), "KEY_F(10)", 0x4400},
        {"F11", KEY_F(11), "KEY_F(11)", 0x8500},
        {"F12", KEY_F(12), "KEY_F(12)", 0x8600},
        {"Shift-F1", KEY_F(13), "KEY_F(13)", 0x5400},
        {"Shift-F10", KEY_F(22), "KEY_F(22)", 0x5D00},
        {"Ctrl-F1", KEY_F(25), "KEY_F(25)", 0x5E00},
        {"Alt-F10", KEY_F(58), "KEY_F(58)", 0x7100},
        {"Home", KEY_HOME, "KEY_HOME", 0x4700},
        {"Up", KEY_UP, "KEY_UP", 0x4800},
        {"PgUp", KEY_PPAGE, "KEY_PPAGE", 0x4900},
        {"Left", KEY_LEFT, "KEY_LEFT", 0x4B00},
        {"Right", KEY_RIGHT, "KEY_RIGHT", 0x4D00},
        {"End", KEY_END, "KEY_END", 0x4F00},
        {"Down", KEY_DOWN, "KEY_DOWN", 0x5000},
        {"PgDn", KEY_NPAGE, "KEY_NPAGE", 0x5100},
        {"Ins", KEY_IC, "KEY_IC", 0x5200},
        {"Del", KEY_DC, "KEY_DC", 0x5300},
        {"keypad 7", KEY_A1, "KEY_A1", 0x4700},
        {"keypad 9", KEY_A3, "KEY_A3", 0x4900},
        {"keypad 1", KEY_C1, "KEY_C1", 0x4F00},
        {"keypad 3", KEY_C3, "KEY_C3", 0x5100},
        {"keypad 5", KEY_B2, "KEY_B2", std::nullopt},
        {"keypad Enter", KEY_ENTER, "KEY_ENTER", 0x1C0D},
        {"Backspace", KEY_BACKSPACE, "KEY_BACKSPACE", 0x0E08},
        {"Shift-Tab", KEY_BTAB, "KEY_BTAB", 0x0F00},
        // extended keys come by name; their codes differ from terminal to terminal
        {"Ctrl-PgDn", KEY_MAX + 40, "kNXT5", 0x7600},
        {"Ctrl-PgUp", KEY_MAX + 41, "kPRV5", 0x8400},
        {"keypad +", KEY_MAX + 42, "kpADD", 0x4E2B},
        {"keypad -", KEY_MAX + 43, "kpSUB", 0x4A2D},
        {"Ctrl-Home", KEY_MAX + 44, "kHOM5", 0x7700},
        {"unknown extended key", KEY_MAX + 45, "kUP3", std::nullopt},
        {"mouse", KEY_MOUSE, "KEY_MOUSE", std::nullopt},
    };
    for (const CursesCase& c : cases)
        EXPECT_EQ(hex(pc_key_for_curses(c.code, c.name)), hex(c.want)) << c.what << " (" << c.name << ")";
}

TEST(Keymap, KeyForCharIsWhatATerminalGives) {
    for (int b = 0; b < 128; ++b) {
        auto c = static_cast<char>(b);
        EXPECT_EQ(hex(key_for_char(c)), hex(pc_key_for_byte(static_cast<unsigned char>(b)))) << "char 0x" << std::hex << b;
    }
    // A CP437 character beyond ASCII comes with scan code 0, as from Alt and the keypad.
    EXPECT_EQ(key_for_char('\x84'), 0x0084);
}

}  // namespace
