// The present-day view: switched on by MARLET_MODERN (any value but empty or "0"). Off, the
// program is exactly the one of its time.
#pragma once

namespace mrl {
bool modern_mode();
}  // namespace mrl
