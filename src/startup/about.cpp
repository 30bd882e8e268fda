// The about box shown once over the freshly drawn list.
#include "startup/about.h"

#include <cstdio>

#include "platform/kit.h"
#include "tables/state.h"

namespace mrl {

namespace {

constexpr int ABOUT_TICKS = 45;  // about 2.5 seconds of the 18.2 Hz timer

constexpr const char* notice[] = {
    "Marlet Nodelist Browser",
    "for the Quaymail mail front-end",
    "Browse, search and print the",
    "FidoNet nodelist as Quaymail indexes it",
    "Free for every sysop to use",
};

}  // namespace

void do_copyright(const std::uint8_t* colors) {
    if (!wopen(7, 20, 14, 63, BORDER_DOUBLE, colors[POPUP_FRAME], colors[POPUP_INSIDE])) return;
    wshadow(0);
    int row = 0;
    for (const char* line : notice) wcenters(row++, colors[POPUP_INSIDE], line);
    char built[50];
    std::snprintf(built, sizeof built, "Built %s", build_date);
    wcenters(row, colors[POPUP_INSIDE], built);

    // Keys typed before the box appeared are dropped by the wait; the key that closes it is
    // taken here and goes no further.
    waitkeyt(ABOUT_TICKS);
    wclose();
}

}  // namespace mrl
