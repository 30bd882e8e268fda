// Placeholder until this module lands; replaced wholesale by its owner.
#include "windows/index_entry_window.h"

namespace mrl {
void display_qmx(std::int16_t, const std::uint8_t*) {}
}  // namespace mrl
