/*
 * Shows one node's card in a full-screen window, a page at a time, until a key closes it. The rows
 * are built once, before the window opens, so paging only moves the top row. User flag meanings
 * come from a legend read on first use and then kept in shared state.
 */
#include "modern/node_card.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "nodelist/index_page.h"
#include "nodelist/node_line.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/kit.h"
#include "tables/colour_set.h"
#include "tables/state.h"

namespace mrl {

namespace {

// The whole screen: as large as it allows.
constexpr int TOP = 0, LEFT = 0, BOTTOM = 24, RIGHT = 79;
// Rows inside the border: 24 - 0 - 1 = 23.
constexpr int ROWS = BOTTOM - TOP - 1;

const user_legend& legend() {
    if (!user_flag_legend_read) {
        // Set before the read, so with no Nd open the legend stays empty and is not tried again.
        user_flag_legend_read = true;
        if (Nd) read_user_legend(*Nd, user_flag_legend);
    }
    return user_flag_legend;
}

void draw(const std::vector<std::string>& rows, int top, const std::uint8_t* colors) {
    wcclear(colors[POPUP_INSIDE]);
    for (int r = 0; r < ROWS && top + r < static_cast<int>(rows.size()); ++r)
        wprints(r, 0, colors[POPUP_INSIDE], rows[static_cast<std::size_t>(top + r)].c_str());
    // Rounded up: 50 rows give (50 + 22) / 23 = 3 pages.
    const int pages = (static_cast<int>(rows.size()) + ROWS - 1) / ROWS;
    if (pages > 1) {
        char note[64];
        std::snprintf(note, sizeof note, " Page %d of %d  PgDn PgUp ", top / ROWS + 1, pages);
        wmessage(note, BORDER_BOTTOM, 2, colors[PROMPT]);
    }
}

}  // namespace

void read_user_legend(TextStream& list, user_legend& out) {
    static const TextFinder comment(";");
    list.seek(0);
    std::array<char, NODE_LINE_MAX + 1> line{};
    std::string flag, meaning;
    for (;;) {
        list.skip_lines_without(comment);
        if (!list.gets(line.data(), static_cast<int>(line.size()))) break;
        if (line[0] != ';' || !legend_row(line.data(), flag, meaning)) continue;
        const bool known = std::any_of(out.begin(), out.end(), [&](const auto& row) { return row.first == flag; });
        // The first meaning met for a flag stands; later duplicates are dropped.
        if (!known) out.emplace_back(flag, meaning);
    }
}

void show_node_card(std::int16_t slot, const std::uint8_t* colors) {
    const index_entry e = entry_at(slot);
    std::string line;
    std::size_t text_from = 0;
    get_whole_line(e.node_ref, line, text_from);
    const std::vector<std::string> rows = card_rows(e, line, legend(), text_from);

    if (wopen(TOP, LEFT, BOTTOM, RIGHT, BORDER_DOUBLE, colors[POPUP_FRAME], colors[POPUP_INSIDE]) == 0)
        return;
    wtitle(" Node card ", TITLE_CENTRE, colors[POPUP_FRAME]);
    // Top row of the last page: 50 rows give 49 / 23 * 23 = 46, while 46 rows give 23, so no empty
    // page follows.
    const int last_top = std::max(0, (static_cast<int>(rows.size()) - 1) / ROWS * ROWS);
    int top = 0;
    for (;;) {
        draw(rows, top, colors);
        kbwait();
        int scan = -1;
        // A first byte of 0 means a scan code follows; other keys leave -1 and close the card, as
        // do PgDn and PgUp when there is one page.
        if (getch_raw() == 0) scan = getch_raw();
        if (scan == scan::PgDn && last_top > 0) top = std::min(top + ROWS, last_top);
        else if (scan == scan::PgUp && last_top > 0) top = std::max(top - ROWS, 0);
        else break;
    }
    wclose();
}

}  // namespace mrl
