// The list window: one aligned line per node, 16 of them from one half of the page in memory,
// and the highlight bar, which is only ever an attribute change.
#include "browser/list_view.h"

#include <cstdio>
#include <cstring>

#include "nodelist/index_page.h"
#include "nodelist/node_text.h"
#include "platform/kit.h"
#include "tables/state.h"

namespace mrl {

namespace {

constexpr int LIST_ROWS = 16;
constexpr int LIST_COLS = 78;     // the inside of the list window (and of the results window)
constexpr int ADDRESS_WIDTH = 14; // the address column; a longer address is kept whole
constexpr int WORK_TEXT = 256;    // room for one node text

// Paints the 78 cells of `row` in `attr`; rows outside the window are left alone.
void paint_row(int row, int attr) {
    if (row < 0 || row >= LIST_ROWS) return;
    wgotoxy(row, 0);
    setattr(attr, LIST_COLS);
}

}  // namespace

void display_str(char* text, std::uint16_t slot, std::uint16_t zone, std::uint16_t net,
                 std::uint16_t node, std::uint16_t point) {
    wgotoxy(slot > 15 ? slot - 16 : slot, 0);

    // Fields 1 system name, 2 place, 3 sysop, 4 phone, 5 baud; missing ones read as empty.
    char* fields[5];
    split_node_record(text, fields, 5);

    char line[160];
    int len = std::snprintf(line, sizeof line, " %1u:%1u/%1u.%1u ", unsigned{zone}, unsigned{net},
                            unsigned{node}, unsigned{point});
    while (len < ADDRESS_WIDTH) line[len++] = ' ';
    std::snprintf(line + len, sizeof line - static_cast<std::size_t>(len),
                  "%-14.14s %-18.18s %-9.9s %-14.14s %-4.4s", fields[2], fields[0], fields[1],
                  fields[3], fields[4]);

    // A wide address pushes the line past the window's edge: cut it there rather than let the
    // kit carry the rest onto the next row.
    line[LIST_COLS] = '\0';
    wputs(line);
}

void display_buffer(std::int32_t half) {
    wgotoxy(0, 0);
    wcclear(qm_colors[LIST_TEXT]);
    const int first = (half & 1) ? 16 : 0;
    for (int slot = first; slot < first + LIST_ROWS; ++slot) {
        char text[WORK_TEXT] = {};
        const index_entry e = entry_at(slot);
        get_node(e.node_ref, text);
        display_str(text, static_cast<std::uint16_t>(slot), e.zone, e.net, e.node, e.point);
    }
}

std::int16_t move_cursor(std::int16_t row, int how, const std::uint8_t* colors) {
    std::int16_t bar = row;
    switch (how) {
        case BAR_DOWN:
            paint_row(row, colors[LIST_TEXT]);
            paint_row(row + 1, colors[LIST_BAR]);
            bar = static_cast<std::int16_t>(row + 1);
            break;
        case BAR_UP:
            paint_row(row + 1, colors[LIST_TEXT]);
            paint_row(row, colors[LIST_BAR]);
            break;
        case BAR_PLACED:
            paint_row(row, colors[LIST_BAR]);
            break;
        default:
            return row;
    }
    if (bar >= 0 && bar < LIST_ROWS) wgotoxy(bar, 0);
    return bar;
}

std::int16_t set_cursor_start(const std::uint8_t* colors) {
    paint_row(0, colors[LIST_BAR]);
    wgotoxy(0, 0);
    return 0;
}

}  // namespace mrl
