// The results window FOUND and the pause between screenfuls, shared by the five searches.
#include "search/results.h"

#include <array>
#include <cstring>

#include "browser/list_view.h"
#include "nodelist/index_page.h"
#include "nodelist/node_text.h"
#include "search/found_buffer.h"
#include "tables/state.h"

namespace mrl {

int open_found_window(const std::uint8_t* colors) {
    // Over the list window exactly, so closing it brings the list back untouched.
    FOUND = wopen(0, 0, 17, 79, BORDER_DOUBLE, colors[POPUP_FRAME], colors[POPUP_INSIDE]);
    if (FOUND == 0) return 0;
    wcclear(colors[POPUP_INSIDE]);
    wtitle(" Press any key to Stop Search.....", TITLE_CENTRE, colors[PROMPT]);
    return FOUND;
}

void close_found_window() {
    // wclose closes the active window: never close another one in FOUND's stead.
    if (FOUND != 0 && wactiv(FOUND) == 0) {
        wcclear(qm_colors[POPUP_INSIDE]);
        wclose();
    }
    FOUND = 0;
}

std::int16_t pause_screen(const std::uint8_t* colors) {
    if (wactiv(USER) == 0) {
        wcclear(colors[POPUP_INSIDE]);
        wprints(0, 10, colors[PROMPT], " Press any key to continue.....");
    }
    waitkey();  // discards the key that stopped a scan before it waits
    kbflush();
    if (wactiv(USER) == 0) wcclear(colors[POPUP_INSIDE]);
    if (FOUND != 0 && wactiv(FOUND) == 0) wcclear(colors[POPUP_INSIDE]);
    return 0;
}

std::int16_t scan_index(std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
                        std::uint32_t noted_page, const std::uint8_t* colors,
                        const std::function<bool(const index_entry&)>& hit, KeyTest key_test,
                        DuplicateTest duplicate_test, const PageTest& may_hit) {
    if (count < 0) count = 0;
    if (count > FOUND_MAX) count = FOUND_MAX;  // the duplicate test reads place count
    const bool shown = FOUND != 0;             // without a window the hits are stored only
    std::int16_t row = 0;
    // Most pages hold no hit: they are looked at where the read-ahead holds them, and only a
    // page that may hold one is brought into node_entry, where its hits are read and shown.
    const std::uint8_t* last = node_entry.data();  // the page read last
    auto scan_page = [&](std::uint32_t page) {
        std::size_t held = 0;
        last = read_page(page, &held);
        // Decoding every slot costs more than reading the page; most are passed over unread.
        const std::uint32_t candidates = may_hit ? may_hit(last, page, held) : ~0U;
        if (candidates == 0) return;
        if (last != node_entry.data()) {
            std::memcpy(node_entry.data(), last, PAGE_SIZE);
            last = node_entry.data();
        }
        bool duplicate = false;  // per page: once set, the page's later hits are skipped
        for (int slot = 0; slot < SLOTS; ++slot) {
            if (duplicate || (candidates >> slot & 1U) == 0) continue;
            const index_entry e = entry_at(slot);
            if (!hit(e)) continue;
            if (duplicate_test == DuplicateTest::always || count < FOUND_MAX) {
                // Place `count` is the first free one and holds 0, so an all-zero slot is
                // taken for one already stored.
                for (int i = 0; i <= count && !duplicate; ++i) duplicate = refs[i] == e.node_ref;
                if (duplicate) continue;
            }
            if (count < FOUND_MAX) count = add_node(refs, pages, count, e.node_ref, page);
            if (!shown) continue;
            std::array<char, NODE_TEXT_SIZE> text{};  // stays empty when the text cannot be read
            get_node(e.node_ref, text.data());
            text.back() = '\0';
            display_str(text.data(), static_cast<std::uint16_t>(row), e.zone, e.net, e.node, e.point);
            if (++row == 16) row = pause_screen(colors);
        }
    };
    // A waiting key stops the scan between pages and is left for the caller.
    if (key_test == KeyTest::before_each_page) {
        for (std::uint32_t page = 1; page <= MAX_PAGE && !kbhit(); ++page) scan_page(page);
    } else {
        std::uint32_t page = 1;
        do scan_page(page++);
        while (!kbhit() && page <= MAX_PAGE);
    }
    // As after reading each page into node_entry: it holds the page read last.
    if (last != node_entry.data()) std::memcpy(node_entry.data(), last, PAGE_SIZE);
    if (count > 0) {
        if (shown) pause_screen(colors);
    } else {
        get_buffer(noted_page);  // node_entry again holds the page the list shows
    }
    close_found_window();
    return static_cast<std::int16_t>(count - 1);
}

}  // namespace mrl
