// Entry pages of USERLIST.QMX of arbitrary bytes (behind a valid header page) on a demo set:
// start-up, the main screen, then a sequence of moves, windows and index searches chosen by the
// input's last bytes. After every move the browsing position must be in range.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "browser/list_view.h"
#include "browser/navigation.h"
#include "loop/main_screen.h"
#include "nodelist/index_page.h"
#include "platform/kit.h"
#include "search/address_search.h"
#include "search/found_buffer.h"
#include "search/sysop_search.h"
#include "startup/startup.h"
#include "support/demo_set.h"
#include "tables/state.h"
#include "windows/index_entry_window.h"
#include "windows/node_info.h"
#include "windows/status.h"

using namespace mrl;

namespace {

void make_set() {
    static bool made = false;
    if (made) return;
    made = true;
    std::string error;
    fuzz::check(test::write_demo_set(fuzz::scratch(), 60, 11, error), "cannot write the demo set");
    // The set's QM.SYS is found along the PATH.
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (fuzz::scratch() + (path && *path ? ":" + std::string(path) : "")).c_str(), 1);
}

void check_position() {
    fuzz::check(line_count >= 0 && line_count <= 15, "bar row outside the window");
    fuzz::check(pages_read == 0 || pages_read == 1, "half neither 0 nor 1");
    if (MAX_PAGE >= 1) fuzz::check(page_count >= 1 && page_count <= MAX_PAGE, "page outside the index");
}

// Search text from the input: digits (and a slash) for the address searches, letters otherwise.
std::string search_text(fuzz::Bytes& in, const char* alphabet) {
    std::string s;
    std::size_t n = in.u8() % 14, k = std::strlen(alphabet);
    for (std::size_t i = 0; i < n; ++i) s += alphabet[in.u8() % k];
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    make_set();
    // The operations come from the last bytes, so that the pages keep their own shape.
    std::size_t nops = size < 48 ? size : 48;
    fuzz::Bytes ops(data + size - nops, nops);
    std::string file = qmfiles::userlist_bytes({}).substr(0, qmfiles::PAGE_SIZE);
    file.append(reinterpret_cast<const char*>(data), size);
    fuzz::put_file("USERLIST.QMX", file);

    ScriptedConsole& con = fuzz::fresh_program();
    found_buffer found;
    fuzz::run_guarded([&] {
        con.key(keys::Esc);  // an error box would take it, and the check below would fail
        fuzz::check(find_files() == 1, "start-up refused a valid header page");
        kbflush();
        opening(version, banner, qm_colors);
        get_buffer(1);
        display_buffer(0);
        line_count = set_cursor_start(qm_colors);
        check_position();
        const std::size_t pause_keys = 2 * (MAX_PAGE + 1) + 2;  // 32 hits a page, 16 a pause
        while (ops.left()) {
            switch (ops.u8() % 15) {
                case 0: go_down(qm_colors); break;
                case 1: go_up(qm_colors); break;
                case 2: up_page(qm_colors); break;
                case 3: down_page(qm_colors); break;
                case 4: do_home(qm_colors); break;
                case 5: do_end(qm_colors); break;
                case 6: c_pgdn(qm_colors); break;
                case 7: c_pgup(qm_colors); break;
                case 8: clock_entry(); break;
                case 9:
                    con.key(keys::Esc);
                    display_qmx(static_cast<std::int16_t>(current_slot()), qm_colors);
                    kbflush();
                    break;
                case 10:
                    con.key(keys::Esc);
                    display_nd(static_cast<std::int16_t>(current_slot()), qm_colors);
                    kbflush();
                    break;
                case 11: {  // a page past the end, as a search leaves it
                    get_buffer(ops.u32());
                    display_buffer(ops.u8());
                    get_buffer(page_count);
                    display_buffer(pages_read);
                    break;
                }
                default: {  // the three index searches, then the jump to the first hit
                    int which = ops.u8() % 3;
                    std::string text = search_text(ops, which == 2 ? "abcdefgHIJKLM ooo" : "0123456789/");
                    for (std::size_t i = 0; i < pause_keys; ++i) con.key(keys::Enter);
                    clear_found(found);
                    display_mode = DISPLAY_SEARCHING;
                    found.last = which == 0 ? search_node(text.data(), found.refs.data(), found.pages.data(), 0, qm_colors)
                               : which == 1 ? search_net(text.data(), found.refs.data(), found.pages.data(), 0, qm_colors)
                                            : search_user(text.data(), found.refs.data(), found.pages.data(), 0, qm_colors);
                    display_mode = DISPLAY_BROWSING;
                    kbflush();
                    fuzz::check(found.last >= -1 && found.last < FOUND_MAX, "found buffer out of range");
                    act_search_win();
                    if (found.last >= 0)
                        found.current = move_search(found.refs.data(), found.pages.data(), 0, found.last, qm_colors);
                    break;
                }
            }
            check_position();
        }
        end_session();
    });
    return 0;
}
