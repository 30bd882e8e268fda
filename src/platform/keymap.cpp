#include "platform/keymap.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <array>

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
    {0x08, word(0x0E, 0x08)},  {0x7F, word(0x0E, 0x08)},  // both mean Backspace on a terminal
    {0x09, word(0x0F, 0x09)},  {0x0A, word(0x1C, 0x0D)},  {0x0D, word(0x1C, 0x0D)},
    {0x1B, word(0x01, 0x1B)},  {0x1C, word(0x2B, 0x1C)},  {0x1D, word(0x1B, 0x1D)},
    {0x1E, word(0x07, 0x1E)},  {0x1F, word(0x0C, 0x1F)},
    // A terminal cannot tell the keypad's + and - from the main keys', and the program wants
    // the keypad ones (grey + and -).
    {'+', word(0x4E, '+')},    {'-', word(0x4A, '-')},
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

struct CursesKey {
    int code;
    KeyWord key;
};
// Home, Up, PgUp, End, Down, PgDn, Ins, Del and friends, with the keypad's corner keys (numeric
// keypad without Num Lock).
constexpr CursesKey kCursesKeys[] = {
    {KEY_HOME, word(0x47, 0)},      {KEY_UP, word(0x48, 0)},      {KEY_PPAGE, word(0x49, 0)},
    {KEY_LEFT, word(0x4B, 0)},      {KEY_RIGHT, word(0x4D, 0)},   {KEY_END, word(0x4F, 0)},
    {KEY_DOWN, word(0x50, 0)},      {KEY_NPAGE, word(0x51, 0)},   {KEY_IC, word(0x52, 0)},
    {KEY_DC, word(0x53, 0)},        {KEY_A1, word(0x47, 0)},      {KEY_A3, word(0x49, 0)},
    {KEY_C1, word(0x4F, 0)},        {KEY_C3, word(0x51, 0)},      {KEY_ENTER, word(0x1C, 0x0D)},
    {KEY_BACKSPACE, word(0x0E, 0x08)}, {KEY_BTAB, word(0x0F, 0)},
};

// Function keys as ncurses numbers them (xterm style: 13-24 shifted, 25-36 with Ctrl, 49-60
// with Alt) to the PC's first scan code of each group of ten.
struct FunctionGroup {
    int first;           // KEY_F(first) is F1 of the group
    std::uint8_t scan;   // scan code of F1 in the group; F2..F10 follow
    std::uint8_t scan11; // scan code of F11; F12 follows
};
constexpr FunctionGroup kFunctionGroups[] = {
    {1, 0x3B, 0x85}, {13, 0x54, 0x87}, {25, 0x5E, 0x89}, {49, 0x68, 0x8B},
};

// Extended keys, known to ncurses only by their terminfo names.
struct NamedKey {
    std::string_view name;
    KeyWord key;
};
constexpr NamedKey kNamedKeys[] = {
    {"kNXT5", word(0x76, 0)}, {"kPRV5", word(0x84, 0)},  // Ctrl-PgDn, Ctrl-PgUp
    {"kHOM5", word(0x77, 0)}, {"kEND5", word(0x75, 0)},  // Ctrl-Home, Ctrl-End
    {"kLFT5", word(0x73, 0)}, {"kRIT5", word(0x74, 0)},  // Ctrl-Left, Ctrl-Right
    {"kpADD", word(0x4E, '+')}, {"kpSUB", word(0x4A, '-')},
    {"kpMUL", word(0x37, '*')}, {"kpDIV", word(0x35, '/')},
    // The rest of the keypad in application mode, read as without Num Lock.
    {"ka2", word(0x48, 0)},   {"kb1", word(0x4B, 0)},    {"kb3", word(0x4D, 0)},
    {"kc2", word(0x50, 0)},   {"kpZRO", word(0x52, 0)},  {"kpDOT", word(0x53, 0)},
};

}  // namespace

std::optional<KeyWord> pc_key_for_curses(int curses_key, std::string_view key_name) {
    for (const CursesKey& k : kCursesKeys)
        if (k.code == curses_key) return k.key;
    for (const FunctionGroup& g : kFunctionGroups) {
        int n = curses_key - KEY_F(g.first);  // 0-based key of the group
        if (n >= 0 && n < 10) return word(g.scan + n, 0);
        if (n == 10 || n == 11) return word(g.scan11 + n - 10, 0);
    }
    for (const NamedKey& k : kNamedKeys)
        if (k.name == key_name) return k.key;
    return std::nullopt;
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

// Shared with the scripted console, so that typed text in a test is what a terminal would give.
KeyWord key_for_char(char c) {
    auto b = static_cast<unsigned char>(c);
    return pc_key_for_byte(b).value_or(b);
}
