// Terminal keys to PC key words, checked as tables; a failure names the input.
#include <gtest/gtest.h>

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

struct CapabilityCase {
    const char* name;
    std::optional<KeyWord> want;
};

TEST(Keymap, TerminalDescriptionKeys) {
    const CapabilityCase cases[] = {
        {"kf1", keys::F1}, {"kf2", keys::F2}, {"kf9", keys::F9}, {"kf10", keys::F10},
        {"kf11", keys::F11}, {"kf12", keys::F12},
        // terminfo's groups of twelve: Shift, Ctrl, Ctrl-Shift (no PC word), Alt
        {"kf13", keys::ShiftF1}, {"kf22", 0x5D00}, {"kf23", keys::ShiftF11}, {"kf25", keys::CtrlF1},
        {"kf37", std::nullopt}, {"kf49", keys::AltF1}, {"kf58", 0x7100}, {"kf60", 0x8C00},
        {"kf0", std::nullopt}, {"kf61", std::nullopt}, {"kf1x", std::nullopt},
        {"khome", keys::Home}, {"kcuu1", keys::Up}, {"kpp", keys::PgUp}, {"kcub1", keys::Left},
        {"kcuf1", keys::Right}, {"kend", keys::End}, {"kcud1", keys::Down}, {"knp", keys::PgDn},
        {"kich1", keys::Ins}, {"kdch1", keys::Del}, {"kent", keys::Enter}, {"kbs", keys::Backspace},
        {"kcbt", keys::ShiftTab},
        // Shift with a cursor key is the plain key, as on the PC
        {"kri", keys::Up}, {"kind", keys::Down}, {"kPRV", keys::PgUp}, {"kNXT", keys::PgDn},
        {"kHOM", keys::Home}, {"kEND", keys::End},
        {"kNXT5", keys::CtrlPgDn}, {"kPRV5", keys::CtrlPgUp}, {"kHOM5", keys::CtrlHome},
        // the keypad's corners carry the digit, as with NumLock on
        {"ka1", keys::Pad7}, {"ka3", keys::Pad9}, {"kb2", keys::Pad5}, {"kc1", keys::Pad1}, {"kc3", keys::Pad3},
        {"kpADD", keys::GreyPlus}, {"kpSUB", keys::GreyMinus},
        {"kUP3", std::nullopt}, {"kmous", std::nullopt},
    };
    for (const CapabilityCase& c : cases) EXPECT_EQ(hex(pc_key_for_capability(c.name)), hex(c.want)) << c.name;
}

TEST(Keymap, EveryListedCapabilityHasAKey) {
    for (const std::string& name : key_capability_names())
        EXPECT_TRUE(pc_key_for_capability(name)) << name;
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
