// Placeholder until this module lands; replaced wholesale by its owner.
#include "search/sysop_search.h"

namespace mrl {
std::int16_t search_user(char*, std::uint32_t*, std::uint32_t*, std::int16_t, const std::uint8_t*) { return -1; }
}  // namespace mrl
