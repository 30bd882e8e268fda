// One index entry and its node text, both arbitrary: the list line (display_str), the status
// rows (display_status), the node information window (display_nd) and the index entry window
// (display_qmx). The pop-ups must give back the screen exactly as it was beneath them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/list_view.h"
#include "fuzz_support.h"
#include "nodelist/index_page.h"
#include "nodelist/node_text.h"
#include "platform/kit.h"
#include "tables/state.h"
#include "windows/index_entry_window.h"
#include "windows/node_info.h"
#include "windows/status.h"

using namespace mrl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    std::string_view colours = in.take(COLOURS);
    std::string_view slot_bytes = in.take(SLOT_SIZE);
    std::uint8_t where = in.u8();
    std::string_view text = in.rest();

    ScriptedConsole& con = fuzz::fresh_program();
    std::memcpy(qm_colors_block.data(), colours.data(), colours.size());
    const int slot = where & 31;
    line_count = static_cast<std::int16_t>(slot & 15);
    pages_read = slot >> 4;
    // The entry points at the start of the nodelist, which holds the text.
    std::uint8_t* s = node_entry.data() + 5 + SLOT_SIZE * slot;
    std::memcpy(s, slot_bytes.data(), slot_bytes.size());
    std::memset(s, 0, 4);
    Nd = TextStream::open(fuzz::put_file("NODELIST.123", text));
    fuzz::check(Nd != nullptr, "cannot open the scratch nodelist");

    STATUS = wopen(18, 0, 20, 79, BORDER_NONE, qm_colors[LIST_TEXT], qm_colors[LIST_TEXT]);
    MAIN = wopen(0, 0, 17, 79, BORDER_DOUBLE, qm_colors[FRAME], qm_colors[LIST_TEXT]);
    fuzz::check(MAIN != 0 && STATUS != 0, "cannot open the windows");

    fuzz::run_guarded([&] {
        // The list line, from a work text of the size display_buffer hands over.
        std::vector<char> work(256, '\0');
        std::memcpy(work.data(), text.data(), std::min<std::size_t>(text.size(), 255));
        index_entry e = entry_at(slot);
        display_str(work.data(), static_cast<std::uint16_t>(slot), e.zone, e.net, e.node, e.point);
        // Nothing in the text may move the cursor back over the address column.
        char address[32];
        int n = std::snprintf(address, sizeof address, " %u:%u/%u.%u ", unsigned{e.zone}, unsigned{e.net},
                              unsigned{e.node}, unsigned{e.point});
        const std::string row = screen_row_bytes(kit_screen(), 1 + (slot & 15)).substr(1, 78);
        fuzz::check(row.compare(0, static_cast<std::size_t>(n), address) == 0, "list row lost its address");

        wactiv(STATUS);
        wgotoxy(0, 0);
        display_status(line_count, pages_read, qm_colors);
        wactiv(MAIN);

        Screen before = kit_screen();
        con.key(keys::Enter);
        display_nd(static_cast<std::int16_t>(slot), qm_colors);
        kbflush();
        fuzz::check(kit_screen().cells == before.cells, "node window left marks on the screen");
        con.key(keys::Space);
        display_qmx(static_cast<std::int16_t>(slot), qm_colors);
        kbflush();
        fuzz::check(kit_screen().cells == before.cells, "entry window left marks on the screen");
    });
    return 0;
}
