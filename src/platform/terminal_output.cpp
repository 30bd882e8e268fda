/*
 * Turns screens of character cells into terminal bytes, gathers them in one growing buffer and
 * writes them out in flush(). update() compares the wanted screen with the shown one and, for each
 * run of changed cells, gets the cursor there, sets the look and copies ready-made glyph bytes.
 * The position, look and cursor-visibility members describe the terminal as it will be once the
 * buffer is out, and strings are left out on their word; -1 or a false known flag means unsure.
 * Call set_size() before drawing, and pass a null shown screen after a notice or a failed flush.
 */
#include "platform/terminal_output.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/cp437.h"
#include "platform/end_signals.h"

namespace {

// PC colour order is blue, green, cyan, red, magenta, brown, white; ANSI swaps red and blue.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How light a PC colour looks (0..100), to choose reverse video on a terminal without colour.
int lightness(int pc) {
    // Green weighs most and blue least. Halving keeps the dark colours at 0 to 50 and the bright
    // ones at 50 to 100, so attribute 0x70 compares 50 with 0 and is reversed, while 0x07 is not.
    int l = ((pc & 4) ? 30 : 0) + ((pc & 2) ? 59 : 0) + ((pc & 1) ? 11 : 0);
    return (pc & 8) ? 50 + l / 2 : l / 2;
}

// Without a UTF-8 locale: plain ASCII stand-ins for the PC's graphic characters.
char ascii_glyph(char32_t u) {
    if (u < 0x80) return static_cast<char>(u);
    if (u == 0x2500 || u == 0x2550) return '-';
    if (u == 0x2502 || u == 0x2551) return '|';
    // The straight lines were taken out above, so what is left of the box-drawing range is corners
    // and junctions.
    if (u >= 0x2500 && u < 0x2580) return '+';
    if (u >= 0x2580 && u < 0x25A0) return '#';
    return '?';
}

// The bit order must match the one terminal_strings() uses to fill the modes: bold with reverse is
// entry 5.
int modes_index(const Look& l) {
    return (l.bold ? 1 : 0) | (l.blink ? 2 : 0) | (l.reverse ? 4 : 0);
}

// Unchanged cells up to this many between two changed ones are sent again rather than moved
// over, when they need no attribute change: fewer bytes than a cursor address.
constexpr int kRewriteGap = 4;

}  // namespace

// Bits 0-3 are the foreground, 4-6 the background, 7 blink. Attribute 0x1E gives foreground 11 on
// background 4 with 16 colours, and bold 3 on 4 with 8, where bold stands in for the bright bit.
Look look_of(std::uint8_t attr, int colours) {
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    Look l;
    l.blink = (attr & 0x80) != 0;
    if (colours == 16) {
        l.fg = kAnsiOfPc[fg & 7] + (fg & 8);
    } else {
        l.bold = (fg & 8) != 0;
        if (colours == 8)
            l.fg = kAnsiOfPc[fg & 7];
        else
            l.reverse =
                lightness(bg) > lightness(fg);  // the highlight bar and other dark-on-light text
    }
    if (colours) l.bg = kAnsiOfPc[bg];
    return l;
}

TerminalOutput::TerminalOutput(TerminalStrings strings, bool utf8) : s_(std::move(strings)) {
    for (int a = 0; a < 256; ++a)
        looks_[static_cast<std::size_t>(a)] = look_of(static_cast<std::uint8_t>(a), s_.colours);
    for (int ch = 0; ch < 256; ++ch) {
        std::string bytes;
        if (utf8)
            append_cp437_utf8(bytes, static_cast<std::uint8_t>(ch));
        else
            bytes = ascii_glyph(cp437_to_unicode(static_cast<std::uint8_t>(ch)));
        // A glyph may be shorter than its slot; the length kept beside it says how many bytes
        // count.
        std::copy(bytes.begin(), bytes.end(), glyphs_[static_cast<std::size_t>(ch)].begin());
        glyph_length_[static_cast<std::size_t>(ch)] = static_cast<std::uint8_t>(bytes.size());
    }
    grow(16384);
}

// At least doubles the room, so repeated appends stay cheap. The buffer moves: a pointer into it
// must be worked out again afterwards.
void TerminalOutput::grow(std::size_t more) {
    const std::size_t capacity = std::max(capacity_ * 2, size_ + more);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    std::copy_n(out_.get(), size_, bigger.get());
    out_ = std::move(bigger);
    capacity_ = capacity;
}

void TerminalOutput::set_size(int lines, int cols) {
    lines_ = lines;
    cols_ = cols;
}

// No attribute equals -1 and no position matches it, so the next look and move are sent in full.
// Bytes already buffered stay.
void TerminalOutput::forget() {
    row_ = col_ = -1;
    look_known_ = fg_known_ = bg_known_ = false;
    attr_ = -1;
    cursor_shown_ = -1;
}

// Row and column must lie within Screen, as the cache has one slot for each of its cells; move()
// checks this first.
const std::string& TerminalOutput::address(int row, int col) {
    std::string& a = addresses_[static_cast<std::size_t>(row * Screen::cols + col)];
    if (a.empty()) a = s_.move_to(row, col);
    return a;
}

void TerminalOutput::set_look(std::uint8_t attr) {
    if (attr_ == attr) return;
    attr_ = attr;
    const Look& l = looks_[attr];
    if (!look_known_ || (look_.bold && !l.bold) || (look_.blink && !l.blink) ||
        (look_.reverse && !l.reverse)) {
        // A mode to turn off: only a reset does that, and it may take the colours with it.
        put(s_.modes[static_cast<std::size_t>(modes_index(l))]);
        // The colours count as lost after the reset, so the tests below send both again.
        fg_known_ = bg_known_ = false;
    } else {
        // No mode has to go off here, so the missing ones are simply added: 0x07 to 0x0F with 8
        // colours costs just the bold string.
        if (l.bold && !look_.bold) put(s_.bold);
        if (l.blink && !look_.blink) put(s_.blink);
        if (l.reverse && !look_.reverse) put(s_.reverse);
    }
    if (l.fg >= 0 && (!fg_known_ || look_.fg != l.fg))
        put(s_.foreground[static_cast<std::size_t>(l.fg)]);
    if (l.bg >= 0 && (!bg_known_ || look_.bg != l.bg))
        put(s_.background[static_cast<std::size_t>(l.bg)]);
    look_ = l;
    look_known_ = true;
    fg_known_ = bg_known_ = l.fg >= 0;
}

void TerminalOutput::move(int row, int col) {
    // This terminal may not move its cursor properly with a mode on, so the modes go off first.
    // Clearing attr_ makes the next set_look() bring them back.
    if (!s_.moves_in_modes && look_known_ && (look_.bold || look_.blink || look_.reverse)) {
        put(s_.modes[0]);
        attr_ = -1;
        look_ = Look{};
        fg_known_ = bg_known_ = false;
    }
    if (row < Screen::rows && col < Screen::cols) {
        // A column-only move relies on the row being known; after forget() or a write at the
        // margin the full address is used.
        if (row == row_ && col_ >= 0 && s_.column_to) {
            std::string& c = columns_[static_cast<std::size_t>(col)];
            if (c.empty()) c = s_.column_to(col);
            put(c);
        } else {
            put(address(row, col));
        }
    } else {
        put(s_.move_to(row, col));
    }
    row_ = row;
    col_ = col;
}

// From column 10 to 13, three glyphs are sent again if all have the current attribute; from 10 to
// 15 the gap is five, so the cursor is moved. An attr_ of -1 matches no cell and also leads to a
// move.
void TerminalOutput::reach(int row, int col, const Cell* cells) {
    // Over a few unchanged cells in the attribute now set: send them again.
    bool rewrite = row_ == row && col_ >= 0 && col_ < col && col - col_ <= kRewriteGap;
    for (int c = col_; rewrite && c < col; ++c) rewrite = cells[c].attr == attr_;
    if (!rewrite) return move(row, col);
    for (int c = col_; c < col; ++c) put_glyph(cells[c].ch);
    col_ = col;
}

// Writing the bottom right cell in the ordinary way would scroll the screen. Either automatic
// margins are off for that one glyph, or it is written a column early and pushed right by an
// insert, after which its left neighbour fills the gap.
void TerminalOutput::put_last_cell(const Screen& wanted) {
    const Cell& last = wanted.at(Screen::rows - 1, Screen::cols - 1);
    if (!s_.margins_off.empty()) {
        if (row_ != Screen::rows - 1 || col_ != Screen::cols - 1)
            move(Screen::rows - 1, Screen::cols - 1);
        set_look(last.attr);
        put(s_.margins_off);
        put_glyph(last.ch);
        put(s_.margins_on);
        row_ = col_ = -1;
    } else if (!s_.insert_one.empty()) {
        const Cell& before = wanted.at(Screen::rows - 1, Screen::cols - 2);
        move(Screen::rows - 1, Screen::cols - 2);
        set_look(last.attr);
        put_glyph(last.ch);
        move(Screen::rows - 1, Screen::cols - 2);
        set_look(before.attr);
        put(s_.insert_one);
        put_glyph(before.ch);
        row_ = Screen::rows - 1;
        col_ = Screen::cols - 1;
    }
}

// Expects the look for the blank area to be set already. Such a terminal does not clear in the
// current background, so the area right of and below the screen is painted with spaces, sparing
// the last cell if it would scroll.
void TerminalOutput::blank_beyond_screen() {
    if (s_.erases_in_colour || (lines_ <= Screen::rows && cols_ <= Screen::cols)) return;
    for (int row = 0; row < lines_; ++row) {
        const int from = row < Screen::rows ? Screen::cols : 0;
        int to = cols_;
        if (row == lines_ - 1 && s_.last_cell_scrolls) --to;
        if (from >= to) continue;
        move(row, from);
        put_spaces(static_cast<std::size_t>(to - from));
        col_ = to;
        if (col_ >= cols_) row_ = col_ = -1;
    }
}

void TerminalOutput::update(const Screen* shown, const Screen& wanted) {
    // The cursor is hidden before drawing and shown only after its final move, so it is not seen
    // jumping about.
    if (!wanted.cursor_visible && cursor_shown_ != 0 && !s_.cursor_hidden.empty()) {
        put(s_.cursor_hidden);
        cursor_shown_ = 0;
    }
    if (!shown) {
        // Cleared in the screen's grey on black, which a terminal that erases in colour keeps.
        set_look(0x07);
        put(s_.clear);
        row_ = col_ = 0;
        blank_beyond_screen();
    }
    // On a larger terminal this cell is not in the bottom right corner and is written like the
    // others.
    const bool last_cell_is_terminals =
        s_.last_cell_scrolls && lines_ == Screen::rows && cols_ == Screen::cols;
    for (int row = 0; row < Screen::rows; ++row) {
        const Cell* want = &wanted.cells[static_cast<std::size_t>(row * Screen::cols)];
        const Cell* have =
            shown ? &shown->cells[static_cast<std::size_t>(row * Screen::cols)] : nullptr;
        const bool last_cell_apart = last_cell_is_terminals && row == Screen::rows - 1;
        const int end = last_cell_apart ? Screen::cols - 1 : Screen::cols;
        for (int col = 0; col < end;) {
            if (have && want[col] == have[col]) {
                ++col;
                continue;
            }
            if (row_ != row || col_ != col) reach(row, col, want);
            // The run of changed cells, a glyph each and an attribute where it changes. The
            // buffer's end is kept in locals here: the bytes stored could alias the members.
            char* at = out_.get() + size_;
            // Up to this point there is room for the four bytes copied per glyph, whatever its
            // real length.
            char* limit = out_.get() + capacity_ - 4;
            do {
                if (want[col].attr != attr_ || at > limit) {
                    // set_look() and grow() work on the members, so the local end is stored first
                    // and both pointers are taken afresh afterwards.
                    size_ = static_cast<std::size_t>(at - out_.get());
                    if (want[col].attr != attr_) set_look(want[col].attr);
                    if (size_ + 4 > capacity_) grow(4);
                    at = out_.get() + size_;
                    limit = out_.get() + capacity_ - 4;
                }
                const std::uint8_t ch = want[col].ch;
                std::copy_n(glyphs_[ch].data(), 4, at);
                at += glyph_length_[ch];
                ++col;
            } while (col < end && !(have && want[col] == have[col]));
            size_ = static_cast<std::size_t>(at - out_.get());
            col_ = col;
            if (col_ >= cols_)
                row_ = col_ =
                    -1;  // at the margin: where the next character goes depends on the terminal
        }
        if (last_cell_apart && !(have && want[end] == have[end])) put_last_cell(wanted);
    }
    // Clamping keeps the position within the address cache.
    const int row = std::clamp(wanted.cursor_row, 0, Screen::rows - 1);
    const int col = std::clamp(wanted.cursor_col, 0, Screen::cols - 1);
    if (row_ != row || col_ != col) move(row, col);
    if (wanted.cursor_visible && cursor_shown_ != 1) {
        put(s_.cursor_shown);
        cursor_shown_ = 1;
    }
}

void TerminalOutput::notice(std::string_view text) {
    set_look(0x07);
    put(s_.clear);
    row_ = col_ = 0;
    if (!s_.erases_in_colour) {
        for (int row = 0; row < lines_; ++row) {
            int to = cols_;
            if (row == lines_ - 1 && s_.last_cell_scrolls) --to;
            move(row, 0);
            put_spaces(static_cast<std::size_t>(to));
            // The spaces may have ended at the margin, so each row starts from a full address.
            row_ = col_ = -1;
        }
        move(0, 0);
    }
    put(text);
    // The text may have wrapped, so its end is not worked out.
    row_ = col_ = -1;
    if (cursor_shown_ != 0 && !s_.cursor_hidden.empty()) {
        put(s_.cursor_hidden);
        cursor_shown_ = 0;
    }
}

// Only fills the buffer: the caller must flush before anyone else writes. All is forgotten because
// the terminal will then change outside this class.
void TerminalOutput::hand_back(int row, int col) {
    put(s_.normal);
    put(s_.cursor_shown);
    put(s_.move_to(row, col));
    forget();
}

// Returns true only if everything went out. If write() takes 4096 of 5000 bytes, the next call
// sends the other 904. On failure the rest is dropped, perhaps in the middle of a sequence, so the
// state is forgotten and the caller must redraw in full.
bool TerminalOutput::flush(int fd) {
    std::size_t done = 0;
    while (done < size_) {
        const ssize_t n = ::write(fd, out_.get() + done, size_ - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            // An interrupted write is tried again unless the program is ending; then a stalled
            // terminal must not hold it up.
            if (g_end_signal) break;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (poll_or_end_signal(&p, 1, -1) != 0) break;
            continue;
        }
        // A signal noted earlier keeps its place, since the exit status is made from it.
        if (!g_end_signal) g_end_signal = SIGHUP;  // the terminal has gone
        break;
    }
    const bool all = done == size_;
    size_ = 0;
    if (!all) forget();
    return all;
}
