#include "platform/keymap.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace {

constexpr KeyWord word(unsigned scan, unsigned ch) { return static_cast<KeyWord>(scan << 8 | ch); }

// The keys of a US PC keyboard that type a character: scan code, plain and shifted character.
struct TypingKey {
    std::uint8_t scan;
    char plain, shifted;
};
constexpr TypingKey kTypingKeys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'},  {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'},  {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'},  {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'},  {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'},  {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'},  {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
};

// Bytes that are not typed characters: control codes as the PC keys that give them.
struct ControlByte {
    unsigned char byte;
    KeyWord key;
};
constexpr ControlByte kControlBytes[] = {
    {0x00, word(0x03, 0x00)},  // Ctrl-@ is Ctrl-2 on the PC
    {0x08, keys::Backspace},   {0x7F, keys::Backspace},  // both mean Backspace on a terminal
    {0x09, keys::Tab},         {0x0A, keys::Enter},       {0x0D, keys::Enter},
    {0x1B, keys::Esc},         {0x1C, word(0x2B, 0x1C)},  {0x1D, word(0x1B, 0x1D)},
    {0x1E, word(0x07, 0x1E)},  {0x1F, word(0x0C, 0x1F)},
    // A terminal cannot tell the keypad's + and - from the main keys', and the program wants
    // the keypad ones (grey + and -).
    {'+', keys::GreyPlus},     {'-', keys::GreyMinus},
};

constexpr std::array<KeyWord, 128> make_byte_table() {
    std::array<KeyWord, 128> t{};
    for (const TypingKey& k : kTypingKeys) {
        t[static_cast<unsigned char>(k.plain)] = word(k.scan, static_cast<unsigned char>(k.plain));
        t[static_cast<unsigned char>(k.shifted)] = word(k.scan, static_cast<unsigned char>(k.shifted));
    }
    for (unsigned c = 1; c <= 26; ++c) t[c] = word(t['a' + c - 1] >> 8, c);  // Ctrl-letters
    for (const ControlByte& b : kControlBytes) t[b.byte] = b.key;
    return t;
}
// 0 marks a byte no key gives (only Ctrl-@ really is scan 3, char 0, and it is set above).
constexpr std::array<KeyWord, 128> kByteKeys = make_byte_table();

// Key capabilities of a terminal description, by their terminfo names. Shift with a cursor key
// gives the plain key's scan code on the PC, so the shifted names (kri, kPRV, kHOM, ...) are the
// plain keys; the keypad's corners and centre (ka1 .. kc3) are keypad keys with NumLock on.
struct NamedKey {
    std::string_view name;
    KeyWord key;
};
constexpr NamedKey kNamedKeys[] = {
    {"khome", keys::Home},  {"kcuu1", keys::Up},    {"kpp", keys::PgUp},      {"kcub1", keys::Left},
    {"kcuf1", keys::Right}, {"kend", keys::End},    {"kcud1", keys::Down},    {"knp", keys::PgDn},
    {"kich1", keys::Ins},   {"kdch1", keys::Del},   {"kent", keys::Enter},    {"kbs", keys::Backspace},
    {"kcbt", keys::ShiftTab},
    {"kHOM", keys::Home},   {"kri", keys::Up},      {"kPRV", keys::PgUp},     {"kLFT", keys::Left},
    {"kRIT", keys::Right},  {"kEND", keys::End},    {"kind", keys::Down},     {"kNXT", keys::PgDn},
    {"kIC", keys::Ins},     {"kDC", keys::Del},     {"kUP", keys::Up},        {"kDN", keys::Down},
    {"kHOM5", keys::CtrlHome}, {"kUP5", keys::CtrlUp}, {"kPRV5", keys::CtrlPgUp}, {"kLFT5", keys::CtrlLeft},
    {"kRIT5", keys::CtrlRight}, {"kEND5", keys::CtrlEnd}, {"kDN5", keys::CtrlDown}, {"kNXT5", keys::CtrlPgDn},
    {"kIC5", keys::CtrlIns}, {"kDC5", keys::CtrlDel},
    {"ka1", keys::Pad7},    {"ka3", keys::Pad9},    {"kb2", keys::Pad5},      {"kc1", keys::Pad1},
    {"kc3", keys::Pad3},
    {"kpADD", keys::GreyPlus}, {"kpSUB", keys::GreyMinus}, {"kpMUL", keys::GreyStar},
    {"kpDIV", keys::GreySlash}, {"kpZRO", keys::Pad0}, {"kpDOT", keys::PadDot},
};

constexpr int kFunctionKeys = 60;  // kf1 .. kf60: plain, Shift, Ctrl, Ctrl-Shift, Alt

}  // namespace

std::optional<KeyWord> pc_key_for_function(int n, int modifiers) {
    if (n < 1 || n > 12) return std::nullopt;
    KeyWord first;
    if (modifiers == kShift)
        first = n <= 10 ? keys::ShiftF1 : keys::ShiftF11;
    else if (modifiers == kCtrl)
        first = n <= 10 ? keys::CtrlF1 : keys::CtrlF11;
    else if (modifiers == kAlt)
        first = n <= 10 ? keys::AltF1 : keys::AltF11;
    else if (modifiers == 0)
        first = n <= 10 ? keys::F1 : keys::F11;
    else
        return std::nullopt;  // the PC has no key word for two modifiers at once
    return static_cast<KeyWord>(first + ((n <= 10 ? n - 1 : n - 11) << 8));
}

std::optional<KeyWord> pc_key_for_capability(std::string_view name) {
    for (const NamedKey& k : kNamedKeys)
        if (k.name == name) return k.key;
    if (name.size() > 2 && name.substr(0, 2) == "kf") {
        int n = 0;
        for (char c : name.substr(2)) {
            if (c < '0' || c > '9' || n > kFunctionKeys) return std::nullopt;
            n = n * 10 + (c - '0');
        }
        // terminfo numbers F1-F12 plain, then 13-24 with Shift, 25-36 Ctrl, 37-48 both, 49-60 Alt
        if (n < 1 || n > kFunctionKeys) return std::nullopt;
        constexpr int kGroups[] = {0, kShift, kCtrl, kShift | kCtrl, kAlt};
        return pc_key_for_function((n - 1) % 12 + 1, kGroups[(n - 1) / 12]);
    }
    return std::nullopt;
}

std::vector<std::string> key_capability_names() {
    std::vector<std::string> names;
    for (const NamedKey& k : kNamedKeys) names.emplace_back(k.name);
    for (int n = 1; n <= kFunctionKeys; ++n)
        if (pc_key_for_capability("kf" + std::to_string(n))) names.push_back("kf" + std::to_string(n));
    return names;
}

std::optional<KeyWord> pc_key_for_byte(unsigned char byte) {
    if (byte == 0) return kByteKeys[0];
    if (byte >= kByteKeys.size() || kByteKeys[byte] == 0) return std::nullopt;
    return kByteKeys[byte];
}

std::optional<KeyWord> pc_key_for_alt(unsigned char byte) {
    bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    if (!letter) return std::nullopt;
    return word(kByteKeys[byte] >> 8, 0);
}

std::optional<KeyWord> pc_key_for_unicode(char32_t u) {
    if (u < 0x80) return pc_key_for_byte(static_cast<unsigned char>(u));
    // CP437's upper half by code point, for a search instead of a scan of 128 for every byte
    struct Glyph {
        char32_t u;
        std::uint8_t byte;
    };
    static const std::array<Glyph, 128> by_code = [] {
        std::array<Glyph, 128> g{};
        for (int b = 0x80; b < 0x100; ++b)
            g[b - 0x80] = Glyph{cp437_to_unicode(static_cast<std::uint8_t>(b)), static_cast<std::uint8_t>(b)};
        std::sort(g.begin(), g.end(), [](const Glyph& a, const Glyph& b) { return a.u < b.u; });
        return g;
    }();
    auto it = std::lower_bound(by_code.begin(), by_code.end(), u, [](const Glyph& g, char32_t v) { return g.u < v; });
    if (it == by_code.end() || it->u != u) return std::nullopt;
    return static_cast<KeyWord>(it->byte);
}

// Shared with the scripted console, so that typed text in a test is what a terminal would give.
KeyWord key_for_char(char c) {
    auto b = static_cast<unsigned char>(c);
    return pc_key_for_byte(b).value_or(b);
}
