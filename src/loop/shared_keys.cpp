/*
 * Sends one scan code to a node window, a list move or the exit, leaving a calling loop to handle
 * only what comes back false. Enter and Space ask for current_slot() when the key arrives, so the
 * window opens on the entry selected at that moment. No state is kept here between calls.
 */
#include "loop/shared_keys.h"

#include "browser/navigation.h"
#include "modern/modern.h"
#include "modern/node_card.h"
#include "nodelist/index_page.h"
#include "platform/kit.h"
#include "startup/startup.h"
#include "windows/index_entry_window.h"
#include "windows/node_info.h"

namespace mrl {

bool common_key(std::uint8_t scan, const std::uint8_t* colors) {
    switch (scan) {
        case scan::Enter:
            if (modern_mode())
                show_node_card(static_cast<std::int16_t>(current_slot()), colors);
            else
                display_nd(static_cast<std::int16_t>(current_slot()), colors);
            kbflush();
            return true;
        case scan::Space:
            display_qmx(static_cast<std::int16_t>(current_slot()), colors);
            kbflush();
            return true;
        case scan::AltX:
        // The case has no return of its own: if exit_sequence came back, control would run on into
        // do_home.
        case scan::F10: exit_sequence();  // does not return: the program ends here
        case scan::Home: do_home(colors); return true;
        case scan::Up: go_up(colors); return true;
        case scan::PgUp: down_page(colors); return true;
        case scan::End: do_end(colors); return true;
        case scan::Down: go_down(colors); return true;
        case scan::PgDn: up_page(colors); return true;
        case scan::CtrlPgDn: c_pgdn(colors); return true;
        case scan::CtrlPgUp: c_pgup(colors); return true;
        default: return false;
    }
}

}  // namespace mrl
