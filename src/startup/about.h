#pragma once
#include <cstdint>

namespace mrl {
// The about box: six centred lines, closes after 45 ticks or at a key.
void do_copyright(const std::uint8_t* colors);
}  // namespace mrl
