// Enter: the node information window. The node's text under fixed labels, its type by name and
// each of its nodelist flags decoded into a line of plain words.
#include "windows/node_info.h"

#include <string>

#include "nodelist/index_page.h"
#include "nodelist/node_text.h"
#include "platform/kit.h"
#include "tables/colour_set.h"
#include "search/str_pos.h"
#include "tables/texts.h"

namespace mrl {

namespace {

constexpr int TEXT_ROOM = 256;
// A 256-byte text holds at most 128 comma-separated fields.
constexpr int MAX_FIELDS = TEXT_ROOM / 2;
constexpr int TEXT_FIELDS = 5;  // system name, place, sysop, phone, baud; flags after them
constexpr std::int16_t USER_DEFINED = FLAG_ROWS;

}  // namespace

std::int16_t get_flags(const char* flag) {
    for (std::int16_t row = 1; row < FLAG_ROWS; ++row)
        if (str_pos(flag_search[row - 1], flag, 1) != -1) return row;
    return USER_DEFINED;
}

void display_nd(std::int16_t slot, const std::uint8_t* colors) {
    char text[TEXT_ROOM] = {};
    // Every description joined, in flag order. It can outgrow both the 255 characters one
    // wprintf formats and a fixed buffer, so it is kept whole and written with wputs: nothing
    // is lost, and the window's scrolling keeps the last descriptions in view.
    std::string flag_text;

    const index_entry e = entry_at(slot);
    get_node(e.node_ref, text);

    wopen(4, 14, 20, 65, BORDER_DOUBLE, colors[POPUP_FRAME], colors[POPUP_INSIDE]);
    wprintf("  Z:N/NODE.p - %1u:%1u/%1u.%1u\n", unsigned{e.zone}, unsigned{e.net}, unsigned{e.node},
            unsigned{e.point});

    char* fields[MAX_FIELDS];
    const int count = split_node_record(text, fields, MAX_FIELDS);
    const int stored = count < MAX_FIELDS ? count : MAX_FIELDS;
    for (int i = 0; i < TEXT_FIELDS; ++i) wprintf(" %s%s \n", places[i], i < stored ? fields[i] : "");
    wprintf(" %s%s\n", places[6], node_type_name(e.type));

    bool user_defined_shown = false;
    for (int i = TEXT_FIELDS; i < stored; ++i) {
        const std::int16_t row = get_flags(fields[i]);
        if (row == USER_DEFINED) {
            if (user_defined_shown) continue;
            user_defined_shown = true;
        }
        flag_text += flag_defs[row - 1];
    }

    wprintf("\n            %s\n", places[5]);
    wputs(flag_text.c_str());
    wputs(" ");

    kbwait();  // the key is left for the caller, which discards it
    wclose();
}

}  // namespace mrl
