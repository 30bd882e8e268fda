// The key decoder as one table: bytes as a terminal sends them (in parts, with the Esc delay
// running out between them where a case says so) and the key words that must come out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keys.h"

namespace {

// Stands between the parts of a case: the Esc delay ran out with nothing more.
const std::string kPause = "<nothing more>";

// What a vt100 description and the Linux console's say about their keys (the parts that clash
// with the keypad, or that only they send).
const std::vector<KeyBinding> kDescription = {
    {"\033OP", keys::F1},  {"\033OQ", keys::F2},  {"\033Ot", keys::F5}, {"\033Ou", keys::F6},
    {"\033Ov", keys::F7},  {"\033Ol", keys::F8},  {"\033Ow", keys::F9}, {"\033Ox", keys::F10},
    {"\033Oq", keys::Pad7}, {"\033Os", keys::Pad9}, {"\033Op", keys::Pad1}, {"\033On", keys::Pad3},
    {"\033[[A", keys::F1}, {"\033[25~", keys::ShiftF1}, {"\033[1~", keys::Home},
};

std::string hex(const std::deque<KeyWord>& ks) {
    std::string s;
    for (KeyWord k : ks) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X ", k);
        s += buf;
    }
    return s;
}

std::string shown(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) {
        if (!s.empty()) s += " | ";
        if (p == kPause) {
            s += p;
            continue;
        }
        for (unsigned char c : p) {
            if (c == 0x1B) s += "ESC";
            else if (c < 0x20 || c >= 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                s += buf;
            } else s += static_cast<char>(c);
        }
    }
    return s;
}

std::deque<KeyWord> decode(const std::vector<std::string>& parts, const std::vector<KeyBinding>& description = kDescription) {
    KeyDecoder d(description);
    std::deque<KeyWord> out;
    for (const std::string& p : parts) {
        if (p == kPause) d.nothing_more(out);
        else d.feed(p, out);
    }
    return out;
}

struct Case {
    const char* what;
    std::vector<std::string> parts;
    std::deque<KeyWord> want;
};

TEST(KeyDecoder, Table) {
    const Case cases[] = {
        // plain typing
        {"letters", {"xX1"}, {0x2D78, 0x2D58, 0x0231}},
        {"Enter, Backspace, Tab", {"\r\x7F\t\n"}, {keys::Enter, keys::Backspace, keys::Tab, keys::Enter}},
        {"+ and - are the grey keys", {"+-"}, {keys::GreyPlus, keys::GreyMinus}},
        {"UTF-8 letter as its CP437 byte", {"\xC3\xA9"}, {0x0082}},
        {"UTF-8 without a CP437 glyph", {"\xE2\x82\xAC"}, {keys::None}},
        {"a stray continuation byte", {"\x80x"}, {keys::None, 0x2D78}},
        {"an overlong encoding is no character", {"\xC0\xAF"}, {keys::None, keys::None}},
        // the keypad in application mode, whatever the description calls it (vt100: kf10 is ESC O x)
        {"keypad 0-9", {"\033Op\033Oq\033Or\033Os\033Ot\033Ou\033Ov\033Ow\033Ox\033Oy"},
         {keys::Pad0, keys::Pad1, keys::Pad2, keys::Pad3, keys::Pad4, keys::Pad5, keys::Pad6, keys::Pad7,
          keys::Pad8, keys::Pad9}},
        {"keypad . Enter + - * /", {"\033On\033OM\033Ok\033Om\033Oj\033Oo"},
         {keys::PadDot, keys::Enter, keys::GreyPlus, keys::GreyMinus, keys::GreyStar, keys::GreySlash}},
        {"vt100 PF1 and the keypad comma as the description says", {"\033OP\033Ol"}, {keys::F1, keys::F8}},
        // shifted cursor keys are the plain keys
        {"Shift-Up, Shift-Down", {"\033[1;2A\033[1;2B"}, {keys::Up, keys::Down}},
        {"Shift-PgUp, Shift-PgDn", {"\033[5;2~\033[6;2~"}, {keys::PgUp, keys::PgDn}},
        {"Shift-Home, Shift-End", {"\033[1;2H\033[1;2F"}, {keys::Home, keys::End}},
        {"Shift-Left, Shift-Right, Shift-Ins", {"\033[1;2D\033[1;2C\033[2;2~"}, {keys::Left, keys::Right, keys::Ins}},
        {"Shift-Up in SS3 form", {"\033O2A"}, {keys::Up}},
        {"Ctrl-PgUp, Ctrl-PgDn, Ctrl-Home", {"\033[5;5~\033[6;5~\033[1;5H"}, {keys::CtrlPgUp, keys::CtrlPgDn, keys::CtrlHome}},
        {"Ctrl-Shift-PgDn is Ctrl-PgDn", {"\033[6;6~"}, {keys::CtrlPgDn}},
        // shifted function keys keep their own codes
        {"Shift-F1, Shift-F10, Ctrl-F1, Alt-F1", {"\033[1;2P\033[21;2~\033[1;5P\033[1;3P"},
         {keys::ShiftF1, 0x5D00, keys::CtrlF1, keys::AltF1}},
        {"F5-F12 in vt220 form", {"\033[15~\033[17~\033[21~\033[23~\033[24~"}, {keys::F5, keys::F6, keys::F10, keys::F11, keys::F12}},
        {"cursor keys both ways", {"\033[A\033OA\033[H\033OF\033[3~\033[6~"}, {keys::Up, keys::Up, keys::Home, keys::End, keys::Del, keys::PgDn}},
        {"Shift-Tab", {"\033[Z"}, {keys::ShiftTab}},
        // the Linux console
        {"Linux F1 and F5", {"\033[[A\033[[E"}, {keys::F1, keys::F5}},
        {"Linux Shift-F1 from its description", {"\033[25~"}, {keys::ShiftF1}},
        // unknown sequences are one key that does nothing
        {"unknown CSI", {"\033[99~x"}, {keys::None, 0x2D78}},
        {"Alt-Up and Ctrl-Alt-F1: no PC word", {"\033[1;3A\033[1;7P"}, {keys::None, keys::None}},
        {"a private CSI and a mouse report", {"\033[?1;2c\033[<0;10;5M"}, {keys::None, keys::None}},
        {"ESC [ P alone is no key", {"\033[P"}, {keys::None}},
        {"a sequence cut short by another key", {"\033[1;\033x"}, {keys::None, keys::AltX}},
        // Esc
        {"Esc alone waits for the delay", {"\033"}, {}},
        {"Esc alone", {"\033", kPause}, {keys::Esc}},
        {"Esc twice", {"\033\033", kPause}, {keys::Esc, keys::Esc}},
        {"Esc then Up", {"\033\033[A"}, {keys::Esc, keys::Up}},
        {"Esc and a letter is Alt", {"\033x\033X\033a"}, {keys::AltX, keys::AltX, 0x1E00}},
        {"Esc and a digit is Esc, then the digit", {"\0331"}, {keys::Esc, 0x0231}},
        {"Esc and [ with nothing after", {"\033[", kPause}, {keys::Esc, 0x1A5B}},
        {"Esc and O with nothing after is Alt-O", {"\033O", kPause}, {keys::AltO}},
        {"Esc, the delay, then a letter", {"\033", kPause, "x"}, {keys::Esc, 0x2D78}},
        {"a sequence the delay cut short", {"\033[1;", kPause, "A"}, {keys::None, 0x1E41}},
        // split sequences wait for their rest
        {"split CSI", {"\033", "[", "A"}, {keys::Up}},
        {"split with modifiers", {"\033[6", ";5", "~"}, {keys::CtrlPgDn}},
        {"split keypad", {"\033O", "x"}, {keys::Pad8}},
        {"split Linux F1", {"\033[", "[", "A"}, {keys::F1}},
        {"split UTF-8", {"\xC3", "\xA9"}, {0x0082}},
        {"UTF-8 cut short by the delay", {"\xE2\x82", kPause, "x"}, {keys::None, 0x2D78}},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(decode(c.parts)), hex(c.want)) << c.what << ": " << shown(c.parts);
}

TEST(KeyDecoder, ASequenceTooLongIsDroppedAsOneKey) {
    std::string seq = "\033[" + std::string(60, '1') + "~";
    std::deque<KeyWord> out = decode({seq, kPause});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), keys::None);
    // what comes after the cut is typed text, not held back for ever
    KeyDecoder d;
    std::deque<KeyWord> some;
    d.feed(std::string(1000, '\033') + "[" + std::string(1000, '2'), some);
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, LongEscBurstGivesOneEscEach) {
    constexpr std::size_t kBurst = 200000;
    for (std::size_t part : {kBurst, std::size_t{4096}, std::size_t{1}}) {
        KeyDecoder d;
        std::deque<KeyWord> out;
        for (std::size_t sent = 0; sent < kBurst; sent += part)
            d.feed(std::string(std::min(part, kBurst - sent), '\033'), out);
        d.nothing_more(out);
        EXPECT_EQ(out.size(), kBurst) << "in parts of " << part;
        EXPECT_EQ(std::count(out.begin(), out.end(), keys::Esc), static_cast<long>(kBurst)) << "in parts of " << part;
        EXPECT_FALSE(d.pending());
    }
}

TEST(KeyDecoder, WithoutUtf8EachHighByteIsALatin1Character) {
    KeyDecoder d({}, false);
    std::deque<KeyWord> out;
    d.feed("\xE9\xC4\xA4", out);
    EXPECT_EQ(hex(out), hex({0x0082, 0x008E, keys::None}));  // é and Ä in CP437; no ¤ there
}

}  // namespace
