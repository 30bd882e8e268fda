// Placeholder until this module lands; replaced wholesale by its owner.
#include "search/found_buffer.h"

namespace mrl {
std::int16_t add_node(std::uint32_t* refs, std::uint32_t* pages, std::int16_t place, std::uint32_t node_ref,
                      std::uint32_t page) {
    refs[place] = node_ref;
    pages[place] = page;
    return static_cast<std::int16_t>(place + 1);
}
void clear_found(found_buffer&) {}
void step_found(std::int16_t&, std::int16_t, const found_buffer&, int, const std::uint8_t*) {}
void mark_current(std::uint32_t*, std::int16_t&) {}
void cancel_lists(found_buffer&, marked_list_t&) {}
}  // namespace mrl
