// Moving through the index: a line, a window, ten pages, either end, a found entry.
#pragma once
#include <cstdint>

namespace mrl {

void go_down(const std::uint8_t* colors);
void go_up(const std::uint8_t* colors);
void up_page(const std::uint8_t* colors);    // PgDn: one window further
void down_page(const std::uint8_t* colors);  // PgUp: one window back
void do_home(const std::uint8_t* colors);
void do_end(const std::uint8_t* colors);
void c_pgdn(const std::uint8_t* colors);     // ten pages further
void c_pgup(const std::uint8_t* colors);     // ten pages back

// Jumps to entry `place` of the found buffer (wrapping past either end); returns the place used.
std::int16_t move_search(const std::uint32_t* refs, const std::uint32_t* pages, std::int16_t place,
                         std::int16_t last, const std::uint8_t* colors);

}  // namespace mrl
