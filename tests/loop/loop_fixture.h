// The main screen on a scripted console: opened as start-up leaves it, the command loop run
// until the program ends or the script runs out.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "browser/browser_fixture.h"
#include "support/program_test.h"
#include "loop/main_screen.h"
#include "platform/kit.h"
#include "platform/scripted_console.h"
#include "tables/state.h"

namespace mrl::test {

enum class LoopEnd { Program, Script };

class MainScreen : public ProgramTest {
protected:
    // opening and make_search, as the program runs them after a good start; Program only when
    // the program ended through the console.
    LoopEnd run_loop() {
        opening(version, banner, qm_colors);
        bool returned = false;
        const RunResult r = run_catching([&] {
            make_search(qm_colors);
            returned = true;
            return 0;
        });
        if (!r.ended || returned) return LoopEnd::Script;
        status = r.status;
        return LoopEnd::Program;
    }

    static std::string bytes(int row, int col, int n) {
        return screen_row_bytes(kit_screen(), row).substr(static_cast<std::size_t>(col),
                                                          static_cast<std::size_t>(n));
    }
    static std::uint8_t attr_at(int row, int col) { return kit_screen().at(row, col).attr; }
    // True when the n cells from (row, col) all have attribute a.
    static bool attrs_are(int row, int col, int n, std::uint8_t a) {
        for (int c = col; c < col + n; ++c)
            if (attr_at(row, c) != a) return false;
        return true;
    }

    // True when some screen row holds `text` (code-page-437 bytes).
    static bool screen_shows_bytes(const std::string& text) {
        for (int r = 0; r < Screen::rows; ++r)
            if (screen_row_bytes(kit_screen(), r).find(text) != std::string::npos) return true;
        return false;
    }

    int status = -1;
};

}  // namespace mrl::test
