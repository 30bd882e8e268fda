// Placeholder until this module lands; replaced wholesale by its owner.
#include "print/print_menu.h"

namespace mrl {
void make_print(const char*, const std::uint8_t*, std::uint32_t*, std::uint32_t*, std::int16_t, std::int16_t,
                std::uint32_t*, std::int16_t) {}
}  // namespace mrl
