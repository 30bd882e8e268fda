// The list window: one aligned line per node, 16 of them from one half of the page in memory,
// and the highlight bar, which is only ever an attribute change.
#include "browser/list_view.h"

#include <charconv>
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

// `value` in decimal, then `after`; returns the place after it.
char* put_number(char* out, std::uint16_t value, char after) {
    out = std::to_chars(out, out + 5, value).ptr;  // at most 65535
    *out++ = after;
    return out;
}

// At most `width` characters of `text` (to its NUL), blanks to fill `width`, then `after`
// (a NUL ends the row without moving past it).
char* put_field(char* out, const char* text, int width, char after) {
    int n = 0;
    while (n < width && text[n] != '\0') {
        out[n] = text[n];
        ++n;
    }
    while (n < width) out[n++] = ' ';
    out += width;
    *out = after;
    return after == '\0' ? out : out + 1;
}

}  // namespace

void display_str(char* text, std::uint16_t slot, std::uint16_t zone, std::uint16_t net,
                 std::uint16_t node, std::uint16_t point) {
    wgotoxy(slot > 15 ? slot - 16 : slot, 0);

    // Fields 1 system name, 2 place, 3 sysop, 4 phone, 5 baud; missing ones read as empty.
    char* fields[5];
    split_node_record(text, fields, 5);

    // " z:n/n.p " padded to the address column, then sysop, board, place, phone and baud, each
    // cut or padded to its width ("%-14.14s %-18.18s %-9.9s %-14.14s %-4.4s"). Put together by
    // hand: a page of rows is drawn on every PgDn, and a formatted print costs more than the rest
    // of the row.
    char line[160];
    char* p = line;
    *p++ = ' ';
    p = put_number(p, zone, ':');
    p = put_number(p, net, '/');
    p = put_number(p, node, '.');
    p = put_number(p, point, ' ');
    while (p < line + ADDRESS_WIDTH) *p++ = ' ';
    p = put_field(p, fields[2], 14, ' ');
    p = put_field(p, fields[0], 18, ' ');
    p = put_field(p, fields[1], 9, ' ');
    p = put_field(p, fields[3], 14, ' ');
    p = put_field(p, fields[4], 4, '\0');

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
