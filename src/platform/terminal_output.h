// The bytes that bring a terminal from the Screen it shows to the next: only the cells that
// changed, each PC attribute's look and each CP437 character's bytes worked out once, the
// attribute changed only where it differs from the cell before, the cursor moved only over
// cells left as they are, and the whole update sent in one write. The terminal description's
// strings come in ready to send (TerminalStrings), so this file knows nothing of curses.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen.h"

// How a PC attribute shows on a terminal of `colours` colours (16, 8 or 0): the PC colours as
// ANSI colours (PC red and blue swapped), the bright foregrounds as bright colours or, with 8,
// as bold; without colour bold for a bright foreground and reverse video for dark text on a
// lighter background (the highlight bar); blink for the top bit.
struct Look {
    bool bold = false, blink = false, reverse = false;
    int fg = -1,
        bg = -1;  // ANSI colour numbers (fg 0-15 with 16 colours, else 0-7); -1 without colour
    bool operator==(const Look&) const = default;
};
Look look_of(std::uint8_t attr, int colours);

// The terminal description as the output uses it, every string ready to send (parameters
// filled in, padding applied); an empty string is a capability the terminal lacks.
struct TerminalStrings {
    int colours = 0;                         // 16, 8 or 0, as in look_of
    std::array<std::string, 16> foreground;  // by ANSI colour number
    std::array<std::string, 8> background;
    // [bold | blink << 1 | reverse << 2]: exactly those modes on and everything else, the
    // colours too, as after a reset.
    std::array<std::string, 8> modes;
    std::string bold, blink, reverse;  // one mode on, the others kept
    std::string normal;                // attributes and colours as the terminal had them
    std::string clear;                 // the whole screen erased, the cursor home
    std::string cursor_hidden, cursor_shown;
    // Writing the bottom right cell of a terminal with automatic margins and no pending wrap
    // scrolls it: the margins are turned off around that cell, or it is written one cell to the
    // left and pushed into place by inserting its neighbour, or, lacking both, left alone.
    bool last_cell_scrolls = false;
    std::string margins_off, margins_on, insert_one;
    bool moves_in_modes = true;     // the cursor may move with modes on
    bool erases_in_colour = false;  // erasing fills with the background colour set
    std::function<std::string(int row, int col)> move_to;  // cursor addressing (required)
    std::function<std::string(int col)> column_to;  // the same row, another column; may be empty
};

class TerminalOutput {
public:
    TerminalOutput(TerminalStrings strings, bool utf8);

    // The terminal's size, for what lies beyond the screen and for its last cell.
    void set_size(int lines, int cols);

    // Adds what shows `wanted` where the terminal shows `shown`; with no `shown` (a terminal
    // whose picture is not known, or another size) the terminal is cleared and every cell
    // drawn, the cells beyond the screen blank in the screen's grey on black.
    void update(const Screen* shown, const Screen& wanted);
    // Adds a clear terminal with `text` at its top left and the cursor hidden.
    void notice(std::string_view text);
    // Adds what leaves the terminal as curses last left it before giving the terminal back:
    // attributes and colours reset, the cursor shown and at (row, col).
    void hand_back(int row, int col);

    // The bytes added and not yet sent.
    std::string_view pending() const { return {out_.get(), size_}; }
    // Sends them to `fd`; false when they could not all go (an end signal came meanwhile, or
    // the terminal has gone, which is then noted as a hang-up). The terminal's state is no
    // longer known after a false.
    bool flush(int fd);
    // What the terminal is in is not known: the next update starts from nothing.
    void forget();

    // The bytes that show CP437 character `ch`: UTF-8, or an ASCII stand-in without a UTF-8
    // locale.
    std::string_view glyph(std::uint8_t ch) const {
        return {glyphs_[ch].data(), static_cast<std::size_t>(glyph_length_[ch])};
    }

private:
    // The output buffer: appends without a call per cell.
    void put(std::string_view bytes) {
        if (size_ + bytes.size() > capacity_) grow(bytes.size());
        std::copy(bytes.begin(), bytes.end(), out_.get() + size_);
        size_ += bytes.size();
    }
    void put_glyph(std::uint8_t ch) {
        if (size_ + 4 > capacity_) grow(4);
        std::copy_n(glyphs_[ch].data(), 4,
                    out_.get() + size_);  // all four: no loop over the length
        size_ += glyph_length_[ch];
    }
    void put_spaces(std::size_t n) {
        if (size_ + n > capacity_) grow(n);
        std::fill_n(out_.get() + size_, n, ' ');
        size_ += n;
    }
    void grow(std::size_t more);
    void set_look(std::uint8_t attr);
    void move(int row, int col);
    void reach(int row, int col, const Cell* cells);  // cells: the row's
    void put_last_cell(const Screen& wanted);
    void blank_beyond_screen();
    void place_cursor(const Screen& wanted);
    const std::string& address(int row, int col);

    TerminalStrings s_;
    std::array<Look, 256> looks_{};
    std::array<std::array<char, 4>, 256> glyphs_{};
    std::array<std::uint8_t, 256> glyph_length_{};
    std::array<std::string, Screen::rows * Screen::cols> addresses_;  // filled as first used
    std::array<std::string, Screen::cols> columns_;
    int lines_ = Screen::rows, cols_ = Screen::cols;
    std::unique_ptr<char[]> out_;
    std::size_t size_ = 0, capacity_ = 0;
    // What the terminal is in, as far as the bytes added so far tell.
    int row_ = -1, col_ = -1;  // -1: not known
    int attr_ = -1;            // the attribute whose look is set; -1 not known
    bool look_known_ = false;
    Look look_{};
    bool fg_known_ = false, bg_known_ = false;
    int cursor_shown_ = -1;  // -1 not known
};
