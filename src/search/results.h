// What all five searches share: the results window FOUND and the pause between screenfuls.
#pragma once
#include <cstdint>

namespace mrl {

// Opens FOUND over the list window (border 9, inside 10, title in 12). Returns its handle
// (also kept in FOUND); 0 when it could not be opened.
int open_found_window(const std::uint8_t* colors);
// Clears the inside of FOUND and closes it.
void close_found_window();

// " Press any key to continue....." in USER, a key, then FOUND cleared and in front; returns 0.
std::int16_t pause_screen(const std::uint8_t* colors);

}  // namespace mrl
