// The main screen and its command loop.
#pragma once
#include <cstdint>

namespace mrl {

// Opens USER, STATUS, MAIN, PRINT, SEARCH with their borders, texts and menu lines, then brings
// SEARCH to the front and makes MAIN active.
void opening(const char* title, const char* banner_text, const std::uint8_t* colors);

// Runs the command loop; never returns (F10 and Alt-X leave through the exit sequence).
[[noreturn]] void make_search(const std::uint8_t* colors);

// STATUS, then SEARCH, then MAIN to the front.
void act_search_win();

// The DOS shell of F9.
void dos_shell();

}  // namespace mrl
