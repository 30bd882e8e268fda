// F5 (phone number) and F6 (board name) over the raw nodelist, line by line.
#pragma once
#include <cstdint>

namespace mrl {

// Both return the number of lines listed (0 when none).
std::int16_t search_tele(const char* text, const std::uint8_t* colors);
std::int16_t search_board(const char* text, const std::uint8_t* colors);

// Place of c in s: -1 for an empty s or no c, 1 (not 0) when s begins with c, else from 0.
int pos(const char* s, char c);
// Removes n characters of s from `start` (the text's `delete`; n < 0 removes nothing).
void str_delete(char* s, int start, int n);
// " %s\n" into the active window.
void display_a_line(const char* s);

}  // namespace mrl
