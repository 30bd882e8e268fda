// Enter in the present-day view: the node card, the node's whole line in today's words.
#pragma once
#include <cstdint>

#include "modern/card_rows.h"

class TextStream;

namespace mrl {

// The user-flag legend of a list's comment lines, read from its start.
void read_user_legend(TextStream& list, user_legend& legend);

// Shows the card of slot `slot` of node_entry over the whole screen; PgDn and PgUp page it when
// it is longer, any other key closes it (the screen beneath comes back). The key that closed
// it has been read; the callers discard waiting keys as after the node information window.
void show_node_card(std::int16_t slot, const std::uint8_t* colors);

}  // namespace mrl
