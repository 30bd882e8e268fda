/*
 * Splits a growing byte string into keys and appends a key word for each. New bytes join
 * `pending_`, then a loop calls step(), which hands an Esc to escape() and other bytes to
 * character(). Each returns how many bytes it used, or 0 when the key may still be incomplete, and
 * unused bytes stay for the next feed(). The `final` flag tells the same code that no more will
 * come, so it then always uses at least one byte and `pending_` ends up empty. Complete sequences
 * go to sequence_key(), which tries its sources in turn.
 */
#include "platform/key_decoder.h"

#include <optional>

#include "platform/keymap.h"
#include "platform/keys.h"
#include "platform/text.h"

namespace {

constexpr char kEscByte = 0x1B;
constexpr std::size_t kLongestSequence = 32;  // longer is no key: it is dropped as one unknown key

// '[' is itself in this range, so escape() has to step over the second '[' of ESC [ [ before it
// looks for the end of the sequence.
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
bool is_parameter(unsigned char c) { return c >= 0x20 && c <= 0x3F; }  // and intermediates

// ESC O and one byte: the keypad in application mode, whatever the description calls it.
std::optional<KeyWord> keypad_key(char c) {
    switch (c) {
        case 'p': return keys::Pad0;
        case 'q': return keys::Pad1;
        case 'r': return keys::Pad2;
        case 's': return keys::Pad3;
        case 't': return keys::Pad4;
        case 'u': return keys::Pad5;
        case 'v': return keys::Pad6;
        case 'w': return keys::Pad7;
        case 'x': return keys::Pad8;
        case 'y': return keys::Pad9;
        case 'n': return keys::PadDot;
        case 'M': return keys::Enter;
        case 'k': return keys::GreyPlus;
        case 'm': return keys::GreyMinus;
        case 'j': return keys::GreyStar;
        case 'o': return keys::GreySlash;
        default: return std::nullopt;
    }
}

// A cursor or editing key with modifiers: Shift changes nothing (as on the PC), Ctrl gives the
// Ctrl word where the PC has one.
std::optional<KeyWord> cursor_key(KeyWord plain, int modifiers) {
    // ESC [ 1 ; 6 D arrives here as 5 (Ctrl and Shift); without the Shift bit it is 4, so the key
    // is CtrlLeft. Whatever includes Alt finds no key.
    modifiers &= ~kShift;
    if (modifiers == 0) return plain;
    if (modifiers != kCtrl) return std::nullopt;
    switch (plain) {
        case keys::Home: return keys::CtrlHome;
        case keys::Up: return keys::CtrlUp;
        case keys::PgUp: return keys::CtrlPgUp;
        case keys::Left: return keys::CtrlLeft;
        case keys::Right: return keys::CtrlRight;
        case keys::End: return keys::CtrlEnd;
        case keys::Down: return keys::CtrlDown;
        case keys::PgDn: return keys::CtrlPgDn;
        case keys::Ins: return keys::CtrlIns;
        case keys::Del: return keys::CtrlDel;
        default: return std::nullopt;
    }
}

std::optional<KeyWord> letter_cursor_key(char final, int modifiers) {
    switch (final) {
        case 'A': return cursor_key(keys::Up, modifiers);
        case 'B': return cursor_key(keys::Down, modifiers);
        case 'C': return cursor_key(keys::Right, modifiers);
        case 'D': return cursor_key(keys::Left, modifiers);
        case 'H': return cursor_key(keys::Home, modifiers);
        case 'F': return cursor_key(keys::End, modifiers);
        case 'P': return pc_key_for_function(1, modifiers);
        case 'Q': return pc_key_for_function(2, modifiers);
        case 'R': return pc_key_for_function(3, modifiers);
        case 'S': return pc_key_for_function(4, modifiers);
        default: return std::nullopt;
    }
}

// ESC [ n ~ keys (vt220, xterm, the Linux console, rxvt's 7 and 8).
std::optional<KeyWord> tilde_key(int n, int modifiers) {
    // The numbers skip 16 and 22, so the offset grows by one after each gap: 15 is F5, 17 is F6
    // (17 - 11), 21 is F10 and 23 is F11 (23 - 12).
    switch (n) {
        case 1: case 7: return cursor_key(keys::Home, modifiers);
        case 2: return cursor_key(keys::Ins, modifiers);
        case 3: return cursor_key(keys::Del, modifiers);
        case 4: case 8: return cursor_key(keys::End, modifiers);
        case 5: return cursor_key(keys::PgUp, modifiers);
        case 6: return cursor_key(keys::PgDn, modifiers);
        case 11: case 12: case 13: case 14: case 15: return pc_key_for_function(n - 10, modifiers);
        case 17: case 18: case 19: case 20: case 21: return pc_key_for_function(n - 11, modifiers);
        case 23: case 24: return pc_key_for_function(n - 12, modifiers);
        default: return std::nullopt;
    }
}

// Up to two numeric parameters "a;b"; false for anything else (private markers, more numbers).
bool two_numbers(std::string_view p, int& a, int& b, int& count) {
    // Both default to 1, which as a modifier parameter means no modifier once the caller subtracts
    // one. `count` tells a missing parameter from a written 1.
    a = b = 1;
    count = 0;
    if (p.empty()) return true;
    int* target = &a;
    int value = -1;
    for (char c : p) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            // Stopping here keeps a long run of digits from overflowing the int.
            if (value > 999) return false;
        } else if (c == ';' && target == &a) {
            // An empty parameter keeps its default: ";5" gives a = 1, b = 5 and count 2.
            if (value >= 0) a = value;
            target = &b;
            value = -1;
            ++count;
        } else {
            return false;
        }
    }
    if (value >= 0) *target = value;
    ++count;
    return true;
}

// The xterm family's sequences: ESC [ params final and ESC O params final.
std::optional<KeyWord> xterm_key(std::string_view seq) {
    // This has to come before the parameters are parsed: the second '[' would be taken for a
    // parameter and two_numbers() would refuse it.
    if (seq.size() == 4 && seq[1] == '[' && seq[2] == '[' && seq[3] >= 'A' && seq[3] <= 'E')
        return pc_key_for_function(seq[3] - 'A' + 1, 0);  // the Linux console's F1-F5
    char final = seq.back();
    // What lies between the two introducing bytes and the final one. escape() passes at least
    // three bytes, so the length can't go below zero.
    std::string_view params = seq.substr(2, seq.size() - 3);
    int a, b, count;
    if (!two_numbers(params, a, b, count)) return std::nullopt;
    // ESC O 5 A and ESC O 1 ; 5 A both give m = 5, so modifiers 4, which is CtrlUp.
    if (seq[1] == 'O') {  // a modifier, if any, is the last number
        int m = count == 0 ? 1 : count == 1 ? a : b;
        return letter_cursor_key(final, m - 1);
    }
    // ESC [ 3 ; 5 ~ is key 3 with modifiers 4: CtrlDel.
    if (final == '~') return count >= 1 ? tilde_key(a, b - 1) : std::nullopt;
    if (final == 'Z' && count == 0) return keys::ShiftTab;
    bool function = final >= 'P' && final <= 'S';
    if (function && count < 2) return std::nullopt;  // ESC [ P alone is no key
    if (count == 2 && a != 1) return std::nullopt;
    return letter_cursor_key(final, b - 1);
}

}  // namespace

// Only sequences that start with Esc are kept, since lookups are made only with text read from an
// Esc on. When two bindings share a sequence, emplace() keeps the first.
KeyDecoder::KeyDecoder(const std::vector<KeyBinding>& terminal_keys, bool utf8) : utf8_(utf8) {
    for (const KeyBinding& k : terminal_keys)
        if (k.sequence.size() >= 2 && k.sequence[0] == kEscByte) terminal_keys_.emplace(k.sequence, k.key);
}

void KeyDecoder::feed(std::string_view bytes, std::deque<KeyWord>& out) {
    pending_.append(bytes);
    decode(false, out);
}

void KeyDecoder::nothing_more(std::deque<KeyWord>& out) { decode(true, out); }

// `at` only moves past finished keys, and the used bytes are erased in one go after the loop, so
// the offsets step() works with stay valid meanwhile.
void KeyDecoder::decode(bool final, std::deque<KeyWord>& out) {
    std::size_t at = 0;
    while (at < pending_.size()) {
        std::size_t used = step(at, final, out);
        if (used == 0) break;
        at += used;
    }
    pending_.erase(0, at);
}

std::size_t KeyDecoder::step(std::size_t at, bool final, std::deque<KeyWord>& out) const {
    if (pending_[at] == kEscByte) return escape(at, final, out);
    return character(at, final, out);
}

std::size_t KeyDecoder::escape(std::size_t at, bool final, std::deque<KeyWord>& out) const {
    const std::size_t n = pending_.size();
    // A lone Esc may be the start of a sequence whose rest is still on its way, so it is the Esc
    // key only when nothing more comes.
    if (at + 1 >= n) {
        if (!final) return 0;
        out.push_back(keys::Esc);
        return 1;
    }
    const auto next = static_cast<unsigned char>(pending_[at + 1]);
    if (next == '[' || next == 'O') {
        std::size_t i = at + 2;
        if (next == '[' && i < n && pending_[i] == '[') ++i;  // ESC [ [ x, the Linux console's F1-F5
        // Looks for the final byte without using anything up; if the bytes run out first, the
        // whole sequence is read again from its Esc at the next feed().
        for (; i < n && i - at < kLongestSequence; ++i) {
            const auto c = static_cast<unsigned char>(pending_[i]);
            if (is_final(c)) {
                out.push_back(sequence_key(std::string_view(pending_).substr(at, i + 1 - at)));
                return i + 1 - at;
            }
            if (!is_parameter(c)) break;  // cut short by another key
        }
        // Cut means the scan stopped at a byte that can't belong to a sequence, or at the length
        // limit; otherwise it merely ran out of bytes and may wait for more.
        const bool cut = i < n || i - at >= kLongestSequence;
        if (!cut && !final) return 0;
        if (i == at + 2) {
            // Esc and '[' or 'O' with nothing after: Esc and the character, or Alt-O
            if (next == 'O') {
                out.push_back(*pc_key_for_alt(next));
                return 2;
            }
            // Only the Esc is used here, so the '[' is decoded next as a typed character.
            out.push_back(keys::Esc);
            return 1;
        }
        // The byte that cut the sequence short is not used: for ESC [ 1 ESC this takes three bytes
        // as one unknown key, and the second Esc starts afresh.
        out.push_back(keys::None);
        return i - at;
    }
    // 'O' was dealt with above, so Alt-O comes only from there. The dereference relies on the byte
    // being a letter, as pc_key_for_alt() gives a key for every ASCII letter.
    if (is_ascii_letter(static_cast<char>(next))) {
        out.push_back(*pc_key_for_alt(next));
        return 2;
    }
    out.push_back(keys::Esc);  // what follows is a key of its own (another Esc too)
    return 1;
}

std::size_t KeyDecoder::character(std::size_t at, bool final, std::deque<KeyWord>& out) const {
    const auto lead = static_cast<unsigned char>(pending_[at]);
    if (lead < 0x80 || !utf8_) {
        out.push_back(pc_key_for_unicode(lead).value_or(keys::None));
        return 1;
    }
    // A length of 0 covers stray continuation bytes and leads that no valid UTF-8 has (0xC0, 0xC1,
    // 0xF5 and up); each is one unknown key.
    std::size_t len = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (len == 0) {
        out.push_back(keys::None);
        return 1;
    }
    // Keeps the payload bits of the lead: five for a length of 2, four for 3, three for 4. C3 A9
    // starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
    char32_t u = lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        if (at + k >= pending_.size()) {
            if (!final) return 0;
            out.push_back(keys::None);
            return k;
        }
        const auto c = static_cast<unsigned char>(pending_[at + k]);
        // The byte that breaks the character is left for the next step: E2 41 gives an unknown key
        // and then 'A'.
        if ((c & 0xC0) != 0x80) {
            out.push_back(keys::None);
            return k;
        }
        u = u << 6 | (c & 0x3F);
    }
    // The least code point each length may carry, indexed by length. A longer form than needed,
    // such as E0 80 80 for 0, is refused as an unknown key.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    out.push_back(u >= kLeast[len] ? pc_key_for_unicode(u).value_or(keys::None) : keys::None);
    return len;
}

KeyWord KeyDecoder::sequence_key(std::string_view seq) const {
    // Only the bare three-byte form is a keypad key; with parameters between, the sequence goes on
    // to the tables below.
    if (seq.size() == 3 && seq[1] == 'O')
        if (auto k = keypad_key(seq[2])) return *k;
    if (auto it = terminal_keys_.find(std::string(seq)); it != terminal_keys_.end()) return it->second;
    return xterm_key(seq).value_or(keys::None);
}
