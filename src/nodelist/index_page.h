// The paged sysop-name index USERLIST.QMX: pages of 1061 bytes, page 0 the header, pages 1 to
// MAX_PAGE holding 32 entries of 33 bytes each. Exactly one page is in memory, in node_entry.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tables/state.h"

namespace mrl {

// One index entry as the readers use it; the address words already exchanged to host order.
struct index_entry {
    std::uint32_t node_ref = 0;
    char name[16] = {};  // up to 15 characters, NUL-terminated
    std::uint16_t zone = 0, net = 0, node = 0, point = 0;
    std::uint8_t type = 0;
};

// Zeroes node_entry, then reads page `page` (at byte page * 1061, formed in 32 bits) into it.
// A short read leaves the rest zero; nothing is reported.
void get_buffer(std::uint32_t page);
// Page `page` as get_buffer would leave it in node_entry, read the same way, but left where the
// stream's read-ahead holds it when the whole page is there: then node_entry is untouched and
// the bytes stay valid until the index is read again. Otherwise get_buffer(page), and node_entry.
// For scans that look at most pages without keeping them. With `held`, also the index bytes
// that stand in memory from the page's start on (PAGE_SIZE, or more when the pages after it
// are read ahead there).
const std::uint8_t* read_page(std::uint32_t page, std::size_t* held = nullptr);

// Slot `slot` (0-31) of a page image (node_entry unless given); any other slot reads empty.
index_entry entry_at(int slot, const std::uint8_t* page = node_entry.data());
// The raw node_ref of a slot (bytes 0-3, little-endian).
std::uint32_t slot_node_ref(int slot, const std::uint8_t* page = node_entry.data());
// Single fields of a slot, for scans that test every slot of a page before decoding any: its
// net and node numbers as entry_at gives them, and the 15 bytes of its sysop name field as
// stored (the name ends at the first NUL, if any; all NULs for a slot outside the page).
// Inline, as a scan asks them 32 times a page.
namespace page_layout {
constexpr int SLOTS_AT = 5;  // slot 0 begins after the page's 5-byte head
constexpr int NAME_AT = 9;   // within a slot
constexpr int NAME_SIZE = 15;
constexpr int ADDRESS_AT = 24;
constexpr int TYPE_AT = 32;
inline const std::uint8_t* slot_bytes(int slot, const std::uint8_t* page) {
    return page + SLOTS_AT + SLOT_SIZE * slot;
}
inline bool valid_slot(int slot) { return slot >= 0 && slot < SLOTS; }
// The address words are the index's only numbers stored high byte first.
inline std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
extern const char no_name[NAME_SIZE];
}  // namespace page_layout

inline std::uint16_t slot_net(int slot, const std::uint8_t* page = node_entry.data()) {
    using namespace page_layout;
    return valid_slot(slot) ? be16(slot_bytes(slot, page) + ADDRESS_AT + 2) : 0;
}
inline std::uint16_t slot_node(int slot, const std::uint8_t* page = node_entry.data()) {
    using namespace page_layout;
    return valid_slot(slot) ? be16(slot_bytes(slot, page) + ADDRESS_AT + 4) : 0;
}
inline const char* slot_name_field(int slot, const std::uint8_t* page = node_entry.data()) {
    using namespace page_layout;
    return valid_slot(slot) ? reinterpret_cast<const char*>(slot_bytes(slot, page) + NAME_AT)
                            : no_name;
}
// The backward page reference of a page image (bytes 1-4, little-endian).
std::uint32_t backward_page_ref(const std::uint8_t* page = node_entry.data());

// The page size the header page (page 0) carries (bytes 12-15, little-endian): PAGE_SIZE in
// a valid index.
std::uint32_t header_page_size(const std::uint8_t* page);

// The slot of the current entry: line_count + 16 * pages_read.
int current_slot();

}  // namespace mrl
