// The paged index: one page in node_entry, entries decoded from it on demand.
#include "nodelist/index_page.h"

#include <algorithm>
#include <cstring>

namespace mrl {

namespace page_layout {
const char no_name[NAME_SIZE] = {};
}  // namespace page_layout

using namespace page_layout;

namespace {

constexpr int PAGE_SIZE_AT = 12;  // in the header page

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

}  // namespace

void get_buffer(std::uint32_t page) {
    node_entry.fill(0);
    if (!Qm) return;
    // The offset is formed in 32 bits, as page numbers are.
    const std::uint32_t offset = page * static_cast<std::uint32_t>(PAGE_SIZE);
    if (!Qm->seek(offset)) return;
    Qm->read(node_entry.data(), PAGE_SIZE);
}

const std::uint8_t* read_page(std::uint32_t page, std::size_t* held) {
    if (held) *held = PAGE_SIZE;
    if (Qm && Qm->seek(page * static_cast<std::uint32_t>(PAGE_SIZE))) {
        std::size_t got = 0, there = 0;
        const std::uint8_t* at = Qm->read_in_place(node_entry.data(), PAGE_SIZE, got, &there);
        if (got == PAGE_SIZE) {
            // The pages after it follow in the file only up to where the 32-bit offsets wrap.
            const std::uint64_t to_wrap =
                (std::uint64_t{1} << 32) - page * static_cast<std::uint32_t>(PAGE_SIZE);
            if (held)
                *held = static_cast<std::size_t>(
                    std::max<std::uint64_t>(PAGE_SIZE, std::min<std::uint64_t>(there, to_wrap)));
            return at;
        }
        // Short: node_entry as get_buffer leaves it, the bytes read and zeros after them.
        if (at != node_entry.data()) std::memmove(node_entry.data(), at, got);
        std::fill(node_entry.begin() + static_cast<std::ptrdiff_t>(got), node_entry.end(), 0);
        return node_entry.data();
    }
    get_buffer(page);
    return node_entry.data();
}

index_entry entry_at(int slot, const std::uint8_t* page) {
    index_entry e;
    if (!valid_slot(slot)) return e;
    const std::uint8_t* s = slot_bytes(slot, page);
    e.node_ref = le32(s);
    const char* name = reinterpret_cast<const char*>(s + NAME_AT);
    std::memcpy(e.name, name, strnlen(name, NAME_SIZE));
    e.zone = be16(s + ADDRESS_AT);
    e.net = be16(s + ADDRESS_AT + 2);
    e.node = be16(s + ADDRESS_AT + 4);
    e.point = be16(s + ADDRESS_AT + 6);
    e.type = s[TYPE_AT];
    return e;
}

std::uint32_t slot_node_ref(int slot, const std::uint8_t* page) {
    return valid_slot(slot) ? le32(slot_bytes(slot, page)) : 0;
}

std::uint32_t backward_page_ref(const std::uint8_t* page) { return le32(page + 1); }

std::uint32_t header_page_size(const std::uint8_t* page) { return le32(page + PAGE_SIZE_AT); }

int current_slot() { return line_count + (pages_read != 0 ? 16 : 0); }

}  // namespace mrl
