// Placeholder until this module lands; replaced wholesale by its owner.
#include "help/help.h"

namespace mrl {
void do_help(const char*, const std::uint8_t*) {}
void page0(const std::uint8_t*) {}
void page1(const std::uint8_t*) {}
void page2(const std::uint8_t*) {}
}  // namespace mrl
