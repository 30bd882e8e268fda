// The list window: 16 lines of one half of the index page in memory, and the highlight bar.
#pragma once
#include <cstdint>

namespace mrl {

// Writes one list line for a node_record (altered in place) on row slot (slot - 16 above 15)
// of the active window. Lines longer than the window's 78 columns are cut at its edge.
void display_str(char* text, std::uint16_t slot, std::uint16_t zone, std::uint16_t net,
                 std::uint16_t node, std::uint16_t point);

// Clears the active window and draws the half `half & 1` of node_entry (16 lines).
void display_buffer(std::int32_t half);

// How move_cursor moves the bar.
constexpr int BAR_DOWN = 0;    // from `row` to the row below it
constexpr int BAR_UP = 1;      // from the row below `row` up to `row`
constexpr int BAR_PLACED = 3;  // onto `row`, nothing else repainted

// Moves or places the bar (BAR_DOWN, BAR_UP, BAR_PLACED). Returns the bar's new row.
std::int16_t move_cursor(std::int16_t row, int how, const std::uint8_t* colors);

// The bar on row 0; returns 0.
std::int16_t set_cursor_start(const std::uint8_t* colors);

}  // namespace mrl
