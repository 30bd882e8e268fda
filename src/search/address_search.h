// F3 (net and node) and F4 (net) over the whole index.
#pragma once
#include <cstdint>

namespace mrl {

// Both return the place of the last stored entry, or -1 (nothing stored, text refused, or
// stopped before the first hit). `text` is split in place.
std::int16_t search_node(char* text, std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
                         const std::uint8_t* colors);
std::int16_t search_net(char* text, std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
                        const std::uint8_t* colors);

}  // namespace mrl
