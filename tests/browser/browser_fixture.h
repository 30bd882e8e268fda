// A list window on a scripted console, with a colour set whose elements all differ.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/kit.h"
#include "platform/scripted_console.h"
#include "support/colours.h"
#include "support/program_test.h"
#include "tables/state.h"

namespace mrl::test {

class ListWindow : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        MAIN = wopen(0, 0, 17, 79, BORDER_DOUBLE, colour(FRAME), colour(LIST_TEXT));
    }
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
    // Every row holds a text of its own, in the list's colour.
    static void fill_rows_with_text() {
        wcclear(colour(LIST_TEXT));
        for (int r = 0; r < 16; ++r) {
            std::string s = "row " + std::to_string(r);
            wprints(r, 0, colour(LIST_TEXT), s.c_str());
        }
    }

    ScriptedConsole console;
};

}  // namespace mrl::test
