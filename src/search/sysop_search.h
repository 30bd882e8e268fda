// F7: sysop name by word, name pair or initial, over the whole index.
#pragma once
#include <cstdint>

namespace mrl {
std::int16_t search_user(char* text, std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
                         const std::uint8_t* colors);
}  // namespace mrl
