// The PC text screen: 80 x 25 cells of a code-page-437 character and a PC attribute byte
// (low 4 bits foreground, next 3 background, top bit blink), plus the hardware cursor.
// Everything the program draws lands here first; a Console presents it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

struct Screen {
    static constexpr int rows = 25;
    static constexpr int cols = 80;
    std::array<Cell, rows * cols> cells{};
    int cursor_row = 0;
    int cursor_col = 0;
    bool cursor_visible = true;

    Cell& at(int row, int col) { return cells[row * cols + col]; }
    const Cell& at(int row, int col) const { return cells[row * cols + col]; }
    void clear(std::uint8_t attr = 0x07) { cells.fill(Cell{' ', attr}); }
};

// One screen row as UTF-8 text (CP437 mapped to Unicode), for tests and dumps.
std::string screen_row_utf8(const Screen& screen, int row);
// The characters of a row as CP437 bytes, unchanged.
std::string screen_row_bytes(const Screen& screen, int row);
