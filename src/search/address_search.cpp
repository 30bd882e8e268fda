// F3 and F4: every index entry with the typed net and node, or net, read page by page.
#include "search/address_search.h"

#include <cstring>

#include "nodelist/index_page.h"
#include "search/results.h"
#include "tables/state.h"

namespace mrl {

namespace {

// Decimal digits only, at least one; the number keeps its low 16 bits.
bool parse_number(const char* part, std::uint16_t& value) {
    if (part == nullptr || *part == '\0') return false;
    std::uint16_t v = 0;
    for (const char* p = part; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = static_cast<std::uint16_t>(v * 10 + (*p - '0'));
    }
    value = v;
    return true;
}

// The slots of a page image whose net is `net` and, unless `any_node`, whose node is `node`:
// read straight from the page, so that only these are decoded. The net and node words stand
// side by side, high byte first, so the four bytes are compared as one word (the node's two
// masked off for any node).
std::uint32_t slots_at(const std::uint8_t* page, std::uint16_t net, std::uint16_t node,
                       bool any_node) {
    using namespace page_layout;
    const std::uint8_t want_bytes[4] = {
        static_cast<std::uint8_t>(net >> 8), static_cast<std::uint8_t>(net),
        static_cast<std::uint8_t>(node >> 8), static_cast<std::uint8_t>(node)};
    const std::uint8_t mask_bytes[4] = {0xFF, 0xFF, any_node ? std::uint8_t{0} : std::uint8_t{0xFF},
                                        any_node ? std::uint8_t{0} : std::uint8_t{0xFF}};
    std::uint32_t want = 0, mask = 0;
    std::memcpy(&want, want_bytes, 4);
    std::memcpy(&mask, mask_bytes, 4);
    want &= mask;
    std::uint32_t slots = 0;
    for (int slot = 0; slot < SLOTS; ++slot) {
        std::uint32_t at = 0;
        std::memcpy(&at, slot_bytes(slot, page) + ADDRESS_AT + 2, 4);  // net, then node
        slots |= static_cast<std::uint32_t>((at & mask) == want) << slot;
    }
    return slots;
}

}  // namespace

std::int16_t search_node(char* text, std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
                         const std::uint8_t* colors) {
    // Split as strtok does: slashes in front skipped, runs of slashes one separator, and
    // anything after the node part ignored.
    char* rest = nullptr;
    char* net_part = strtok_r(text, "/", &rest);
    char* node_part = net_part ? strtok_r(nullptr, "/", &rest) : nullptr;
    std::uint16_t net = 0, node = 0;
    if (!parse_number(net_part, net) || !parse_number(node_part, node)) return -1;

    const std::uint32_t noted = page_count;
    open_found_window(colors);
    return scan_index(
        refs, pages, count, noted, colors,
        [&](const index_entry& e) { return e.net == net && e.node == node; },
        KeyTest::before_each_page, DuplicateTest::always,
        [&](const std::uint8_t* page, std::uint32_t, std::size_t) {
            return slots_at(page, net, node, false);
        });
}

std::int16_t search_net(char* text, std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
                        const std::uint8_t* colors) {
    std::uint16_t net = 0;
    if (!parse_number(text, net)) return -1;

    const std::uint32_t noted = page_count;
    open_found_window(colors);
    // Once the buffer is full the duplicate test stops, so every further hit is shown.
    return scan_index(
        refs, pages, count, noted, colors, [&](const index_entry& e) { return e.net == net; },
        KeyTest::before_each_page, DuplicateTest::while_room,
        [&](const std::uint8_t* page, std::uint32_t, std::size_t) {
            return slots_at(page, net, 0, true);
        });
}

}  // namespace mrl
