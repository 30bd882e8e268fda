// The texts that tell the two builds apart, compiled once for each processor word.
#include "tables/state.h"

#ifndef MARLET_CPU
#error "MARLET_CPU names the processor word of this build"
#endif

namespace mrl {
const char* const version = " Quaymail Marlet v2.45c " MARLET_CPU " ";
const char* const build_date = __DATE__;
}  // namespace mrl
