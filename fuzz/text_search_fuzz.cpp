// The phone and board scans (F5, F6) over arbitrary nodelist bytes with an arbitrary search
// text, optionally stopped by a key in mid-scan. A scan must end, close its results window so
// that the screen beneath comes back, and give the same count when run again.
#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "platform/kit.h"
#include "search/text_search.h"
#include "tables/state.h"

using namespace mrl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    std::uint8_t how = in.u8();
    std::string text(in.take(in.u8() % 33));
    text = text.substr(0, text.find('\0'));
    std::string_view list = in.rest();

    ScriptedConsole& con = fuzz::fresh_program();
    for (int i = 0; i < COLOURS; ++i) qm_colors_block[i] = static_cast<std::uint8_t>(0x17 + i);
    Nd = TextStream::open(fuzz::put_file("NODELIST.123", list));
    fuzz::check(Nd != nullptr, "cannot open the scratch nodelist");
    USER = wopen(18, 0, 20, 79, BORDER_DOUBLE, qm_colors[POPUP_FRAME], qm_colors[POPUP_INSIDE]);
    MAIN = wopen(0, 0, 17, 79, BORDER_DOUBLE, qm_colors[FRAME], qm_colors[LIST_TEXT]);

    // Enough keys for every pause the scan can make: each read takes a line or 99 characters.
    std::size_t reads = static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')) + list.size() / 99 + 1;
    auto script = [&](bool stop) {
        if (stop) con.key_after_polls(1 + (how >> 2), keys::Esc);
        for (std::size_t i = 0; i < reads / 15 + 2; ++i) con.key(keys::Enter);
    };
    auto scan = [&] {
        return (how & 1) ? search_board(text.c_str(), qm_colors) : search_tele(text.c_str(), qm_colors);
    };

    Screen before = kit_screen();
    std::int16_t first = -1, second = -1;
    bool stop = how & 2;
    script(stop);
    fuzz::run_guarded([&] { first = scan(); });
    fuzz::check(first >= 0, "scan did not end with a count");
    fuzz::check(kit_screen().cells == before.cells, "results window left marks on the screen");
    if (!stop) {
        kbflush();
        script(false);
        fuzz::run_guarded([&] { second = scan(); });
        fuzz::check(second == first, "a second scan counted differently");
    }
    return 0;
}
