// Space: the entry as the index holds it.
#pragma once
#include <cstdint>

namespace mrl {
// Returns once a key is waiting (left unread).
void display_qmx(std::int16_t slot, const std::uint8_t* colors);
}  // namespace mrl
