// One colour set for the tests whose elements all differ (and none is the shadows' black), so
// a cell's attribute tells which element coloured it: colour(LIST_BAR), colour(POPUP_FRAME), ...
#pragma once
#include <array>
#include <cstdint>

#include "tables/colour_set.h"
#include "tables/state.h"

namespace mrl::test {

constexpr std::array<std::uint8_t, COLOURS> DISTINCT_COLOURS = {
    0x60, 0x70, 0x1B, 0x03, 0x0E, 0x05, 0x06, 0x17, 0x1A, 0x4E, 0x3F, 0x0B, 0x5C};

// The attribute of element `element` in DISTINCT_COLOURS.
constexpr std::uint8_t colour(int element) { return DISTINCT_COLOURS[static_cast<std::size_t>(element)]; }

// Makes DISTINCT_COLOURS the program's colour set.
inline void use_distinct_colours() { qm_colors_block = DISTINCT_COLOURS; }

}  // namespace mrl::test
