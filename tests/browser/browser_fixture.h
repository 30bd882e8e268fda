// A list window on a scripted console, with a colour set whose elements all differ.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/kit.h"
#include "platform/scripted_console.h"
#include "tables/state.h"

namespace mrl::test {

// Colour elements as the tests expect them: every element its own attribute.
inline void set_test_colours() {
    const std::uint8_t set[COLOURS] = {0x00, 0x70, 0x1B, 0x03, 0x0E, 0x05, 0x06,
                                       0x17, 0x1A, 0x4E, 0x4F, 0x0B, 0x0C};
    for (int i = 0; i < COLOURS; ++i) qm_colors_block[i] = set[i];
}

class ListWindow : public ::testing::Test {
protected:
    void SetUp() override {
        set_console(&console);
        reset_state();
        videoinit();
        set_test_colours();
        MAIN = wopen(0, 0, 17, 79, BORDER_DOUBLE, colours()[8], colours()[7]);
    }
    void TearDown() override {
        wcloseall();
        reset_state();
        set_console(nullptr);
    }

    static const std::uint8_t* colours() { return qm_colors; }
    // The 78 inside columns of list row r (screen row r + 1), as code-page-437 bytes.
    static std::string list_row(int r) { return screen_row_bytes(kit_screen(), r + 1).substr(1, 78); }
    static std::uint8_t attr_at(int screen_row, int screen_col) {
        return kit_screen().at(screen_row, screen_col).attr;
    }
    // The attribute of a whole list row, or 0xFF when its 78 cells differ.
    static int row_attr(int r) {
        const std::uint8_t a = attr_at(r + 1, 1);
        for (int c = 2; c <= 78; ++c)
            if (attr_at(r + 1, c) != a) return 0xFF;
        return a;
    }
    // Every row holds a text of its own, in element 7.
    static void fill_rows_with_text() {
        wcclear(colours()[7]);
        for (int r = 0; r < 16; ++r) {
            std::string s = "row " + std::to_string(r);
            wprints(r, 0, colours()[7], s.c_str());
        }
    }

    ScriptedConsole console;
};

}  // namespace mrl::test
