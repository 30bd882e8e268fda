// F8: the print menu and its own key loop.
#pragma once
#include <cstdint>

namespace mrl {
// `last`, `marked_count` and `current` are copies: what the menu changes in them is dropped.
void make_print(const char* ver, const std::uint8_t* colors, std::uint32_t* pages, std::uint32_t* refs,
                std::int16_t last, std::int16_t marked_count, std::uint32_t* marked_list,
                std::int16_t current);
}  // namespace mrl
