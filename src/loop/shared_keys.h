// The keys that the main screen and the print menu both act on, the same way in each.
#pragma once
#include <cstdint>

#include "platform/keys.h"  // the scan codes the two loops tell keys apart by

namespace mrl {

// The list moves, Enter and Space (their window, then every waiting key discarded so the key
// that closed it does nothing else), Alt-X and F10 (the end of the program). True when `scan`
// was one of these and has been acted on.
bool common_key(std::uint8_t scan, const std::uint8_t* colors);

}  // namespace mrl
