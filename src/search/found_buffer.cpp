// The found buffer and the marked list: refilled by the address, net and sysop searches,
// stepped through with grey + and grey -, marked into with Ins and emptied with Del.
#include "search/found_buffer.h"

#include "browser/navigation.h"
#include "nodelist/index_page.h"
#include "platform/kit.h"

namespace mrl {

std::int16_t add_node(std::uint32_t* refs, std::uint32_t* pages, std::int16_t place,
                      std::uint32_t node_ref, std::uint32_t page) {
    refs[place] = node_ref;
    pages[place] = page;
    return static_cast<std::int16_t>(place + 1);
}

void clear_found(found_buffer& found) {
    found.last = 0;
    found.refs.fill(0);
    found.pages.fill(0);
}

void step_found(found_buffer& found, int step, const std::uint8_t* colors) {
    // last 0 means one entry or an emptied buffer: nothing to step through either way.
    if (found.last < 1) return;
    found.current = static_cast<std::int16_t>(found.current + step);
    found.current = move_search(found.refs.data(), found.pages.data(), found.current, found.last, colors);
}

void mark_current(std::uint32_t* marked, std::int16_t& marked_count) {
    if (marked_count < 0 || marked_count >= MARKED_MAX) {
        console().beep();  // the list is full: say so rather than drop the press silently
        return;
    }
    marked[marked_count] = slot_node_ref(current_slot());
    ++marked_count;
}

void cancel_lists(found_buffer& found, marked_list_t& marked) {
    clear_found(found);  // current is kept: only a search sets it again
    marked.refs.fill(0);
    marked.count = 0;
}

}  // namespace mrl
