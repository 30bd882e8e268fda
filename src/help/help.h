// F1: three pages of help, turned with PgDn and PgUp, closed with Esc.
#pragma once
#include <cstdint>

namespace mrl {
void do_help(const char* ver, const std::uint8_t* colors);
void page0(const std::uint8_t* colors);
void page1(const std::uint8_t* colors);
void page2(const std::uint8_t* colors);
}  // namespace mrl
