// Placeholder until the main screen and its command loop land: a successful start ends at once
// through the exit sequence, so that start-up runs whole and the program links.
#include "loop/main_screen.h"

#include "startup/startup.h"

namespace mrl {

void opening(const char*, const char*, const std::uint8_t*) {}

void make_search(const std::uint8_t*) { exit_sequence(); }

void act_search_win() {}

void dos_shell() {}

}  // namespace mrl
