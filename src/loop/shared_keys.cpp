#include "loop/shared_keys.h"

#include "browser/navigation.h"
#include "nodelist/index_page.h"
#include "platform/kit.h"
#include "startup/startup.h"
#include "windows/index_entry_window.h"
#include "windows/node_info.h"

namespace mrl {

bool common_key(std::uint8_t scan, const std::uint8_t* colours) {
    switch (scan) {
        case ENTER:
            display_nd(static_cast<std::int16_t>(current_slot()), colours);
            kbflush();
            return true;
        case SPACE:
            display_qmx(static_cast<std::int16_t>(current_slot()), colours);
            kbflush();
            return true;
        case ALT_X:
        case F10: exit_sequence();
        case HOME: do_home(colours); return true;
        case UP: go_up(colours); return true;
        case PGUP: down_page(colours); return true;
        case END: do_end(colours); return true;
        case DOWN: go_down(colours); return true;
        case PGDN: up_page(colours); return true;
        case CTRL_PGDN: c_pgdn(colours); return true;
        case CTRL_PGUP: c_pgup(colours); return true;
        default: return false;
    }
}

}  // namespace mrl
