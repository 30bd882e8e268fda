/*
 * Asks env_value afresh on each call; even "00" counts as on.
 */
#include "modern/modern.h"

#include "platform/dos.h"

namespace mrl {

bool modern_mode() {
    const std::string v = env_value("MARLET_MODERN");
    return !v.empty() && v != "0";
}

}  // namespace mrl
