// The two status rows under the list and the clock. Nothing redraws them when the bar moves:
// the keyboard idle hook rewrites them from node_entry on every idle moment of a key wait.
#include "windows/status.h"

#include <cstdio>

#include "nodelist/index_page.h"
#include "platform/kit.h"
#include "tables/state.h"
#include "tables/texts.h"

namespace mrl {

namespace {

constexpr int CLOCK_ROW = 1, CLOCK_COL = 70;
constexpr int ADDRESS_WIDTH = 15;  // the sysop field starts in this column

}  // namespace

void clock_entry() {
    if (display_mode != DISPLAY_BROWSING) return;
    // Without the status window the output would land in whatever window is active.
    if (wactiv(STATUS) != 0) return;
    if (clock) {
        const TimeOfDay t = systime();
        char now[16];
        std::snprintf(now, sizeof now, "%02u:%02u:%02u", t.hour, t.minute, t.second);
        wprints(CLOCK_ROW, CLOCK_COL, qm_colors[CLOCK], now);
    }
    wgotoxy(0, 0);
    display_status(line_count, pages_read, qm_colors);
    wactiv(MAIN);
}

void display_status(std::int16_t line, std::int32_t half, const std::uint8_t* colors) {
    const index_entry e = entry_at(line + (half != 0 ? 16 : 0));

    // Every field is written at its full width, so a shorter value covers a longer one.
    char address[32];
    std::snprintf(address, sizeof address, " %1u:%1u/%1u.%1u ", unsigned{e.zone}, unsigned{e.net},
                  unsigned{e.node}, unsigned{e.point});
    wprintf("%-*s", ADDRESS_WIDTH, address);
    // A longer address loses its end to the sysop field.
    wgotoxy(0, ADDRESS_WIDTH);
    wprintf(" %-25s", e.name);
    wprintf(" Byte Offset %11lu       \n", static_cast<unsigned long>(e.node_ref));
    wprintf(" Flags in Nodelist   ");
    wtextattr(colors[LIST_BAR]);
    wprintf("%-12s  ", node_type_name(e.type));
    wtextattr(colors[LIST_TEXT]);
}

}  // namespace mrl
