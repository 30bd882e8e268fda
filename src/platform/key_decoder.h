// Bytes from a terminal to PC key words, with no terminal and no clock: bytes go in as they
// arrive, key words come out, and the console says when nothing more came within the Esc delay,
// which settles an Esc that might still have begun a sequence.
//
// A sequence is read in this order: the application keypad (ESC O p .. ESC O y and the rest),
// whatever the terminal description says; then the terminal description's own keys; then the
// xterm family's sequences, with their modifiers (Shift with a cursor key is the plain key).
// A complete sequence that none of these knows is keys::None: a key press that does nothing.
#pragma once
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/console.h"

struct KeyBinding {
    std::string sequence;  // as the terminal sends it, from its Esc on
    KeyWord key;
};

class KeyDecoder {
public:
    // `terminal_keys`: the terminal description's key sequences; `utf8`: whether bytes beyond
    // ASCII are UTF-8 (otherwise each is a Latin-1 character).
    explicit KeyDecoder(const std::vector<KeyBinding>& terminal_keys = {}, bool utf8 = true);

    // Decodes `bytes` after what was left pending; complete keys are appended to `out`.
    void feed(std::string_view bytes, std::deque<KeyWord>& out);
    // Nothing more came: what is pending is decoded as it stands (Esc alone is Esc).
    void nothing_more(std::deque<KeyWord>& out);
    // True while bytes wait for the rest of their key.
    bool pending() const { return !pending_.empty(); }

private:
    // Decodes one key at `at`; returns the bytes used, 0 when more are needed.
    std::size_t step(std::size_t at, bool final, std::deque<KeyWord>& out) const;
    std::size_t escape(std::size_t at, bool final, std::deque<KeyWord>& out) const;
    std::size_t character(std::size_t at, bool final, std::deque<KeyWord>& out) const;
    KeyWord sequence_key(std::string_view seq) const;
    void decode(bool final, std::deque<KeyWord>& out);

    std::unordered_map<std::string, KeyWord> terminal_keys_;
    bool utf8_;
    std::string pending_;
};
