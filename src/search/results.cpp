// Placeholder until this module lands; replaced wholesale by its owner.
#include "search/results.h"

namespace mrl {
int open_found_window(const std::uint8_t*) { return 0; }
void close_found_window() {}
std::int16_t pause_screen(const std::uint8_t*) { return 0; }
}  // namespace mrl
