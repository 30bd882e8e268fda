// Placeholder until this module lands; replaced wholesale by its owner.
#include "windows/status.h"

namespace mrl {
void clock_entry() {}
void display_status(std::int16_t, std::int32_t, const std::uint8_t*) {}
}  // namespace mrl
