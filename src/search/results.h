// What all five searches share: the results window FOUND, the pause between screenfuls, and
// the scan of the index that the address, net and sysop searches make.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace mrl {

struct index_entry;

// Opens FOUND over the list window (border 9, inside 10, title in 12). Returns its handle
// (also kept in FOUND); 0 when it could not be opened.
int open_found_window(const std::uint8_t* colors);
// Clears the inside of FOUND and closes it.
void close_found_window();

// " Press any key to continue....." in USER, a key, then FOUND cleared and in front; returns 0.
std::int16_t pause_screen(const std::uint8_t* colors);

// How an index scan looks for a waiting key and when it makes its duplicate test.
enum class KeyTest { before_each_page, after_each_page };
enum class DuplicateTest { always, while_room };

// Which slots of page `number` can be hits at all, one bit a slot (slot k: bit k), found from
// its raw image `page` without decoding its entries; a slot without its bit is never hit. The
// `held` bytes from `page` on are the index's as they follow (at least the page itself): a test
// may look through the pages after it there at once, for the pages it is given next. The pages
// are given in order, each once.
using PageTest =
    std::function<std::uint32_t(const std::uint8_t* page, std::uint32_t number, std::size_t held)>;

// Reads pages 1 to MAX_PAGE (FOUND already open), lists every slot that `hit` accepts in FOUND
// and stores it in refs/pages from `count` on (at most 199 stored). Once a page shows a slot
// already stored, its later hits are skipped. Ends with the closing pause, or, when nothing
// was stored, with `noted_page` read back; closes FOUND. Returns the stored count minus 1.
// With `may_hit`, only the slots it names are decoded and given to `hit`.
std::int16_t scan_index(std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
                        std::uint32_t noted_page, const std::uint8_t* colors,
                        const std::function<bool(const index_entry&)>& hit, KeyTest key_test,
                        DuplicateTest duplicate_test, const PageTest& may_hit = nullptr);

}  // namespace mrl
