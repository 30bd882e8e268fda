#include "modern/node_map.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "nodelist/index_page.h"

namespace mrl {

namespace {

constexpr std::uint32_t PAGES_A_READ = 64;  // the index read in runs of pages, not page by page

// Sorts by node_ref, index order kept among equals: two stable counting passes over 16 bits
// each, linear in the entries (a comparison sort of a large index cost several times the whole
// Find that first needs the map).
void sort_by_node_ref(std::vector<node_place>& places) {
    std::vector<node_place> other(places.size());
    std::vector<std::uint32_t> start(1 << 16);
    for (int shift : {0, 16}) {
        std::fill(start.begin(), start.end(), 0);
        for (const node_place& p : places) ++start[p.node_ref >> shift & 0xFFFF];
        std::uint32_t at = 0;
        for (std::uint32_t& s : start) at += std::exchange(s, at);
        for (const node_place& p : places) other[start[p.node_ref >> shift & 0xFFFF]++] = p;
        places.swap(other);
    }
}

void build() {
    node_places.clear();
    node_places_built = true;
    if (!Qm || MAX_PAGE == 0) return;
    node_places.reserve(std::size_t{MAX_PAGE} * SLOTS);
    std::vector<std::uint8_t> run(std::size_t{PAGES_A_READ} * PAGE_SIZE);
    for (std::uint32_t first = 1; first <= MAX_PAGE; first += PAGES_A_READ) {
        const std::uint32_t pages = std::min(PAGES_A_READ, MAX_PAGE - first + 1);
        std::fill(run.begin(), run.end(), 0);
        if (!Qm->seek(std::uint64_t{first} * PAGE_SIZE)) break;
        Qm->read(run.data(), std::size_t{pages} * PAGE_SIZE);  // a short read leaves zeros
        for (std::uint32_t k = 0; k < pages; ++k) {
            const std::uint8_t* page = run.data() + std::size_t{k} * PAGE_SIZE;
            for (int slot = 0; slot < SLOTS; ++slot) {
                const index_entry e = entry_at(slot, page);
                if (e.node_ref == 0) continue;  // an empty slot, never a node
                node_places.push_back({e.node_ref, first + k, e.zone, e.net, e.node, e.point,
                                       static_cast<std::uint8_t>(slot)});
            }
        }
    }
    sort_by_node_ref(node_places);
}

}  // namespace

const std::vector<node_place>& node_map() {
    if (!node_places_built) build();
    return node_places;
}

std::pair<const node_place*, const node_place*> places_between(std::uint32_t from, std::uint32_t to) {
    const std::vector<node_place>& map = node_map();
    auto by_ref = [](const node_place& p, std::uint32_t ref) { return p.node_ref < ref; };
    const node_place* begin = map.data();
    const node_place* end = map.data() + map.size();
    const node_place* lo = std::lower_bound(begin, end, from, by_ref);
    const node_place* hi = std::lower_bound(lo, end, to, by_ref);
    return {lo, hi};
}

}  // namespace mrl
