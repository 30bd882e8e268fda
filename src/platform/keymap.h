// Terminal keys to PC key words, as one table: ncurses key codes and key names (kNXT5, kPRV5,
// kpADD, ...) and plain bytes. Kept apart from the console so that tests check it as data.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/console.h"

// The PC key word for an ncurses function-key code (KEY_F(1), KEY_NPAGE, ...) or for the name
// ncurses gives an extended key (keyname(): "kNXT5", "kpADD", ...); nothing when unknown.
std::optional<KeyWord> pc_key_for_curses(int curses_key, std::string_view key_name);
// The PC key word for a plain byte typed on the terminal (a letter, a Ctrl-letter, Enter, ...).
std::optional<KeyWord> pc_key_for_byte(unsigned char byte);
// Alt-letter: Esc followed by a letter is the letter's scan code with character 0.
std::optional<KeyWord> pc_key_for_alt(unsigned char byte);
