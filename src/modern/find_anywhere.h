// F2 in the present-day view: any text, case ignored, in the whole line of every node of the
// set (the raw nodelist, QMNET.PVT, QMPOINT.PVT and the added nodes).
#pragma once
#include <cstdint>

namespace mrl {

// The prompt: any printable text up to 40 characters.
extern const char* const FIND_TEMPLATE;
extern const char* const FIND_SEARCHING;

// As the sysop search: every hit listed in FOUND (a pause every 16, a key stops the scan), the
// first 199 stored in refs/pages from `count` on; returns the place of the last stored, or -1.
std::int16_t find_anywhere(char* text, std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
                           const std::uint8_t* colors);

}  // namespace mrl
