// Movement through the index. The list is circular: past the last entry it goes on at page 1,
// before the first at the last page.
#include "browser/navigation.h"

#include "browser/list_view.h"
#include "nodelist/index_page.h"
#include "tables/state.h"

namespace mrl {

namespace {

// The last entry page. An index of only its header page still browses as one (empty) page,
// so that no move ever reads the header as entries.
std::int64_t last_page() { return MAX_PAGE == 0 ? 1 : MAX_PAGE; }

// The one-page steps: 0 becomes the last page, past the last page becomes 1.
void wrap_page() {
    if (page_count == 0) page_count = static_cast<std::uint32_t>(last_page());
    if (page_count > last_page()) page_count = 1;
}

// One half further: the second half of this page, or the first half of the next page (read).
void next_half() {
    if (pages_read == 0) {
        pages_read = 1;
        return;
    }
    pages_read = 0;
    ++page_count;
    wrap_page();
    get_buffer(page_count);
}

// One half back: the first half of this page, or the second half of the page before (read).
void previous_half() {
    if (pages_read != 0) {
        pages_read = 0;
        return;
    }
    pages_read = 1;
    --page_count;
    wrap_page();
    get_buffer(page_count);
}

void show_half_from_top(const std::uint8_t* colors) {
    display_buffer(pages_read);
    line_count = set_cursor_start(colors);
}

}  // namespace

void go_down(const std::uint8_t* colors) {
    if (line_count != 15) {
        line_count = move_cursor(line_count, BAR_DOWN, colors);
        return;
    }
    next_half();
    display_buffer(pages_read);
    line_count = move_cursor(-1, BAR_DOWN, colors);
}

void go_up(const std::uint8_t* colors) {
    if (line_count - 1 >= 0) {
        line_count = move_cursor(static_cast<std::int16_t>(line_count - 1), BAR_UP, colors);
        return;
    }
    previous_half();
    display_buffer(pages_read);
    line_count = move_cursor(15, BAR_UP, colors);
}

void up_page(const std::uint8_t* colors) {
    next_half();
    show_half_from_top(colors);
}

void down_page(const std::uint8_t* colors) {
    previous_half();
    show_half_from_top(colors);
}

void do_home(const std::uint8_t* colors) {
    pages_read = 0;
    page_count = 1;
    get_buffer(1);
    show_half_from_top(colors);
}

void do_end(const std::uint8_t* colors) {
    page_count = static_cast<std::uint32_t>(last_page());
    pages_read = 1;
    get_buffer(page_count);
    show_half_from_top(colors);
}

void c_pgdn(const std::uint8_t* colors) {
    pages_read = 0;
    const std::int64_t top = last_page();
    std::int64_t page = std::int64_t{page_count} + 10;
    if (page == top) {
        page = 1;  // landing exactly on the last page goes round to the first
    } else {
        // One subtraction suffices for ten pages or more; a shorter index needs several.
        while (page > top) page -= top;
    }
    page_count = static_cast<std::uint32_t>(page);
    get_buffer(page_count);
    show_half_from_top(colors);
}

void c_pgup(const std::uint8_t* colors) {
    pages_read = 0;
    const std::int64_t top = last_page();
    std::int64_t page = std::int64_t{page_count} - 10;
    while (page < 1) page += top;
    page_count = static_cast<std::uint32_t>(page);
    get_buffer(page_count);
    show_half_from_top(colors);
}

std::int16_t move_search(const std::uint32_t* refs, const std::uint32_t* pages, std::int16_t place,
                         std::int16_t last, const std::uint8_t* colors) {
    if (place > last) place = 0;
    if (place < 0) place = last;
    const std::uint32_t page = pages[place];
    get_buffer(page);

    int slot = 0;  // a reference the page does not hold shows the top of its first half
    for (int s = 0; s < SLOTS; ++s) {
        if (slot_node_ref(s) == refs[place]) {
            slot = s;
            break;
        }
    }
    pages_read = slot < 16 ? 0 : 1;
    display_buffer(pages_read);
    line_count = move_cursor(static_cast<std::int16_t>(slot % 16), BAR_PLACED, colors);
    page_count = page;
    return place;
}

}  // namespace mrl
