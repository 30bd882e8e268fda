// The texts that tell the two builds apart, compiled once for each processor word.
#include "tables/state.h"

#if !defined(MARLET_CPU) || !defined(MARLET_VERSION)
#error "MARLET_CPU names the processor word of this build, MARLET_VERSION its version text"
#endif
// Reproducible builds fix the date (SOURCE_DATE_EPOCH); it keeps __DATE__'s form.
#ifndef MARLET_BUILD_DATE
#define MARLET_BUILD_DATE __DATE__
#endif

namespace mrl {
const char* const version = " Quaymail Marlet v" MARLET_VERSION " " MARLET_CPU " ";
const char* const mrlver_no = MARLET_VERSION;
const char* const build_date = MARLET_BUILD_DATE;
}  // namespace mrl
