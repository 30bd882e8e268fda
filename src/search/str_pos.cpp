// Placeholder until this module lands; replaced wholesale by its owner.
#include "search/str_pos.h"

namespace mrl {
int str_pos(const char*, const char*, int) { return -1; }
}  // namespace mrl
