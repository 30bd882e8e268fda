// Placeholder until this module lands; replaced wholesale by its owner.
#include "search/text_search.h"

namespace mrl {
std::int16_t search_tele(const char*, const std::uint8_t*) { return 0; }
std::int16_t search_board(const char*, const std::uint8_t*) { return 0; }
int pos(const char*, char) { return -1; }
void str_delete(char*, int, int) {}
void display_a_line(const char*) {}
}  // namespace mrl
