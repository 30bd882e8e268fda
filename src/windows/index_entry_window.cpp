// Space: the current entry as the index holds it, without reading the nodelist.
#include "windows/index_entry_window.h"

#include "nodelist/index_page.h"
#include "platform/kit.h"
#include "tables/colour_set.h"
#include "tables/texts.h"

namespace mrl {

void display_qmx(std::int16_t slot, const std::uint8_t* colors) {
    const index_entry e = entry_at(slot);

    wopen(7, 4, 14, 73, BORDER_DOUBLE, colors[POPUP_FRAME], colors[POPUP_INSIDE]);
    wprintf(" Name -  %-23s  Z:N/NODE.p - %1u:%1u/%1u.%1u\n", e.name, unsigned{e.zone},
            unsigned{e.net}, unsigned{e.node}, unsigned{e.point});
    wprintf(" Position in Nodelist %lu\n", static_cast<unsigned long>(e.node_ref));
    // The header of the page in memory, the same for every slot of it.
    wprintf(" Backward page Refer  %lu\n", static_cast<unsigned long>(backward_page_ref()));
    wprintf(" Flags in Nodelist %s \n ", node_type_name(e.type));

    kbwait();  // the key is left for the caller, which discards it
    wclose();
}

}  // namespace mrl
