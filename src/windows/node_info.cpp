// Placeholder until this module lands; replaced wholesale by its owner.
#include "windows/node_info.h"

namespace mrl {
std::int16_t get_flags(const char*) { return 20; }
void display_nd(std::int16_t, const std::uint8_t*) {}
}  // namespace mrl
