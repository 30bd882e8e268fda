// A test-only program for the terminal console alone: it draws a double-line box and rows in
// colour, then lists every key word it receives in hex until F10 ends it. F2 hands the terminal
// to a child that reports the terminal modes it got and waits for a line. Started as
// "console_probe chart" it also draws every PC attribute (rows 12-19, 32 a row, attribute
// row * 32 + column, each cell the attribute's low hex digit) and every CP437 character (rows
// 20-23, 64 a row, in grey).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal_console.h"

namespace {

void put(Screen& s, int row, int col, const std::string& text, std::uint8_t attr = 0x07) {
    for (unsigned char ch : text) {
        if (col >= Screen::cols) break;
        s.at(row, col++) = Cell{ch, attr};
    }
}

void draw_frame(Screen& s) {
    put(s, 0, 0, "console probe pid " + std::to_string(getpid()));
    put(s, 2, 2, "\xC9" + std::string(8, '\xCD') + "\xBB");
    put(s, 3, 2, "\xBA inside \xBA");
    put(s, 4, 2, "\xC8" + std::string(8, '\xCD') + "\xBC");
    put(s, 6, 2, " yellow on blue ", 0x1E);
    put(s, 7, 2, " light cyan on red ", 0x4B);
    put(s, 8, 2, " black on grey ", 0x70);
    put(s, 10, 0, "keys:");
}

void draw_chart(Screen& s) {
    for (int a = 0; a < 256; ++a)
        s.at(12 + a / 32, a % 32) = Cell{static_cast<std::uint8_t>("0123456789ABCDEF"[a & 15]), static_cast<std::uint8_t>(a)};
    for (int ch = 0; ch < 256; ++ch) s.at(20 + ch / 64, ch % 64) = Cell{static_cast<std::uint8_t>(ch), 0x07};
}

}  // namespace

int main(int argc, char** argv) {
    const bool chart = argc > 1 && std::string(argv[1]) == "chart";
    std::string error;
    auto con = open_terminal_console(error);
    if (!con) {
        std::fprintf(stderr, "console_probe: %s\n", error.c_str());
        return 1;
    }
    Screen s;
    draw_frame(s);
    if (chart) draw_chart(s);
    int col = 6, row = 10;
    long idle_wakeups = 0;  // returns from a long wait with no key: there should be none
    for (;;) {
        put(s, 24, 0, "idle wake-ups without a key: " + std::to_string(idle_wakeups) + "   ");
        s.cursor_row = row;
        s.cursor_col = col;
        con->present(s);
        while (!con->key_waiting())
            if (!con->wait_for_input(60000)) ++idle_wakeups;
        KeyWord k = con->read_key();
        if (k == keys::F10) con->end(0);
        if (k == keys::F2) {
            con->suspend();
            int rc = std::system(
                "printf 'child modes:'; stty -a | tr -s ' ;' '\\n\\n' | grep -E '^-?(echo|icanon)$' | tr '\\n' ' ';"
                " echo; printf 'child waits: '; read line");
            con->resume();
            if (rc != 0) put(s, 1, 0, "child failed");
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X ", k);
        if (col + 5 > Screen::cols) col = 0, ++row;
        if (row > 23) row = 10;
        put(s, row, col, hex);
        col += 5;
    }
}
