// Enter: the node information window with the decoded flags.
#pragma once
#include <cstdint>

namespace mrl {
// Row 1-20 of the flag table whose description stands for `flag`.
std::int16_t get_flags(const char* flag);
// Shows the window for slot `slot` of node_entry; returns once a key is waiting (left unread).
void display_nd(std::int16_t slot, const std::uint8_t* colors);
}  // namespace mrl
