// Terminal keys to PC key words, as tables: plain bytes, characters beyond ASCII, the key
// capabilities of a terminal description (kf1, khome, kNXT5, kpADD, ...) and function keys with
// modifiers. Kept apart from the console so that tests check it as data.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

// The PC key word for a plain byte typed on the terminal (a letter, a Ctrl-letter, Enter, ...).
std::optional<KeyWord> pc_key_for_byte(unsigned char byte);
// Alt-letter: Esc followed by a letter is the letter's scan code with character 0.
std::optional<KeyWord> pc_key_for_alt(unsigned char byte);
// A typed character: ASCII as its key, one beyond ASCII as its CP437 byte with scan code 0 (as
// from Alt and the keypad); nothing when CP437 lacks it.
std::optional<KeyWord> pc_key_for_unicode(char32_t u);

// Modifier bits as terminals report them with a key (xterm's parameter minus one).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;
// Function key n (1-12) with `modifiers`; nothing where the PC has no key word for it.
std::optional<KeyWord> pc_key_for_function(int n, int modifiers);

// The PC key word for a key capability of a terminal description; nothing when unknown.
std::optional<KeyWord> pc_key_for_capability(std::string_view name);
// Every capability name pc_key_for_capability knows, to look up in a description.
std::vector<std::string> key_capability_names();
