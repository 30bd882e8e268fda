// F8: the print menu. Its own key loop browses and marks as the main screen does, on the main
// screen's arrays but on copies of their counts, and prints node texts or the list window.
#include "print/print_menu.h"

#include <array>
#include <cstring>

#include "browser/navigation.h"
#include "nodelist/index_page.h"
#include "nodelist/node_text.h"
#include "platform/kit.h"
#include "help/help.h"
#include "loop/shared_keys.h"
#include "search/found_buffer.h"
#include "tables/state.h"

namespace mrl {

namespace {

// The list window's inside on the screen.
constexpr int LIST_TOP = 1, LIST_LEFT = 1, LIST_BOTTOM = 16, LIST_RIGHT = 78;

// One node's text, underscores and a CR inside the line as blanks, its own line end (if any)
// sent as CR LF. In a list a text without one (an added node, a line cut short) gets one, so
// the next starts a new line.
void print_node(std::uint32_t node_ref, bool in_list) {
    std::array<char, 256> text{};  // get_node leaves it untouched when it reads nothing
    get_node(node_ref, text.data());
    blank_inner_returns(text.data());
    for (char& c : text)
        if (c == '_') c = ' ';
    prnputs(text.data());
    std::size_t len = std::strlen(text.data());
    if (in_list && len > 0 && text[len - 1] != '\n') prnputs("\n");
}

// One print command is one job; a printer that takes nothing says so instead of losing it.
void finish_job() {
    std::string reason;
    if (!prn_end(&reason)) wperror_because("Printer not ready", reason);
}

void print_current() {
    prn_begin();
    prnputs("\n");
    print_node(slot_node_ref(current_slot()), false);
    prnputs("\n");
    finish_job();
}

void print_list(const std::uint32_t* refs, int count) {
    prn_begin();
    prnputs("\n");
    for (int i = 0; i < count; ++i) print_node(refs[i], true);
    prnputs("\n");
    finish_job();
}

void print_window() {
    prn_begin();
    prnputs("\n");
    prnscreen(LIST_TOP, LIST_LEFT, LIST_BOTTOM, LIST_RIGHT);
    prnputs("\n");
    finish_job();
}

}  // namespace

void make_print(const char* ver, const std::uint8_t* colors, std::uint32_t* pages, std::uint32_t* refs,
                std::int16_t last, std::int16_t marked_count, std::uint32_t* marked_list,
                std::int16_t current) {
    // `last` is 0 both for one hit and for an emptied buffer; place 0 of refs tells them apart,
    // except after Del here, which leaves the main screen's arrays as they are.
    bool hits_dropped = false;
    auto hits_held = [&]() -> int {
        if (last >= 1) return last + 1;
        return last == 0 && refs[0] != 0 && !hits_dropped ? 1 : 0;
    };

    wactiv(PRINT);  // covers the main menu
    wactiv(MAIN);   // output goes to the list again; PRINT stays in view
    for (;;) {
        const std::uint8_t scan = scan_of(getxch());
        if (scan == scan::Esc) {
            hidecur();
            return;
        }
        if (common_key(scan, colors)) {
            hidecur();
            continue;
        }
        switch (scan) {
        case scan::F1:
            do_help(ver, colors);
            break;
        case scan::F3:
            if (marked_count >= 1) print_list(marked_list, marked_count);
            break;
        case scan::F4:
            print_current();
            break;
        case scan::F5:
            if (int held = hits_held(); held > 0) print_list(refs, held);
            break;
        case scan::F6:
            print_window();
            break;
        case scan::GreyMinus:
        case scan::GreyPlus:
            if (last >= 1)
                current = move_search(refs, pages, static_cast<std::int16_t>(current + (scan == scan::GreyPlus ? 1 : -1)),
                                      last, colors);
            break;
        case scan::Ins:
            mark_current(marked_list, marked_count);
            break;
        case scan::Del:
            last = 0;
            marked_count = 0;
            hits_dropped = true;
            break;
        default:  // F2, F7, F8, F9 and every other key
            break;
        }
        hidecur();
    }
}

}  // namespace mrl
