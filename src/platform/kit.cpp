// The window kit. Windows own their cells; the screen is composed on demand from the background
// and the windows in back-to-front order, so nothing needs saving when a window opens and
// closing or re-activating one brings back exactly what lay beneath.
#include "platform/kit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/text.h"

namespace {

// One window: its rectangle in 0-based screen coordinates, both ends inclusive, and its own cells
// row by row. The size of `cells` follows from the rectangle, so changing the corners without
// resizing the cells would break every index.
struct Window {
    WHANDLE handle = 0;
    int srow = 0, scol = 0, erow = 0, ecol = 0;
    int btype = BORDER_NONE;
    int battr = 0, wattr = 0;
    int attr = 0;          // current text attribute
    int row = 0, col = 0;  // cursor inside; col may equal cols (the next character wraps)
    bool shadow = false;
    int shadow_attr = 0;
    std::vector<Cell> cells;  // whole rectangle, border included

    int border() const { return btype == BORDER_NONE ? 0 : 1; }
    int width() const { return ecol - scol + 1; }
    int height() const { return erow - srow + 1; }
    int rows() const { return height() - 2 * border(); }
    int cols() const { return width() - 2 * border(); }
    Cell& cell(int r, int c) { return cells[r * width() + c]; }  // rectangle coordinates
    // Inside coordinates start after the border, if there is one; text output and the cursor use
    // these, while titles and border messages use cell().
    Cell& inside(int r, int c) { return cell(r + border(), c + border()); }
};

// All the state of the kit. What changes the picture has to call touch(), or kit_screen() keeps
// returning the old `composed`.
struct Kit {
    Screen background;
    std::vector<Window> windows;  // back to front; the last one is active
    // Handles start at 1 because 0 stands for a failed wopen() and for no window.
    WHANDLE next_handle = 1;
    bool cursor_shown = true;
    int screen_row = 0, screen_col = 0;  // cursor when no window is open
    bool blanked = false;                // clrscr over open windows, until srestore
    bool fail_next_ssave = false;
    Screen composed;
    bool dirty = true;
    std::uint32_t last_present_tick = 0;
    // -1 when nothing is held. 0 is a real scan code here (keys::None has it), so the tests are
    // for >= 0.
    int pending_scan = -1;  // getch_raw: the scan code still to hand over
    std::string print_job;
};

Kit& kit() {
    static Kit k;
    return k;
}

// Only marks the composed screen as stale; the work is done at the next kit_screen(), so many
// small changes cost one composition.
void touch() { kit().dirty = true; }

// The pointer goes into the vector, so it must not be kept across a wopen(), wactiv() or wclose().
Window* active() {
    auto& ws = kit().windows;
    return ws.empty() ? nullptr : &ws.back();
}

void draw_border(Window& w) {
    if (!w.border()) return;
    std::uint8_t tl, tr, bl, br, h, v;
    if (w.btype == BORDER_SINGLE_DOUBLE) {
        tl = 0xD6, tr = 0xB7, bl = 0xD3, br = 0xBD, h = 0xC4, v = 0xBA;
    } else {
        tl = 0xC9, tr = 0xBB, bl = 0xC8, br = 0xBC, h = 0xCD, v = 0xBA;
    }
    auto a = static_cast<std::uint8_t>(w.battr);
    int W = w.width(), H = w.height();
    // The edges run through the corners too, so the corner cells have to be written last.
    for (int c = 0; c < W; ++c) w.cell(0, c) = w.cell(H - 1, c) = Cell{h, a};
    for (int r = 0; r < H; ++r) w.cell(r, 0) = w.cell(r, W - 1) = Cell{v, a};
    w.cell(0, 0) = Cell{tl, a};
    w.cell(0, W - 1) = Cell{tr, a};
    w.cell(H - 1, 0) = Cell{bl, a};
    w.cell(H - 1, W - 1) = Cell{br, a};
}

// Moves the inside up one row, from the top down so that each row is read before it is
// overwritten. The freed row takes the current text attribute, not the one the window was opened
// with.
void scroll_up(Window& w) {
    for (int r = 1; r < w.rows(); ++r)
        for (int c = 0; c < w.cols(); ++c) w.inside(r - 1, c) = w.inside(r, c);
    for (int c = 0; c < w.cols(); ++c) w.inside(w.rows() - 1, c) = Cell{' ', static_cast<std::uint8_t>(w.attr)};
}

void new_line(Window& w) {
    w.col = 0;
    if (++w.row >= w.rows()) {
        w.row = w.rows() - 1;
        scroll_up(w);
    }
}

// One character at the cursor with the kit's output rules: a line end starts the next row, text
// past the right edge continues on the next row, text past the last row scrolls the inside up.
void put_char(Window& w, unsigned char ch) {
    if (w.rows() <= 0 || w.cols() <= 0) return;
    if (ch == '\n') {
        new_line(w);
        return;
    }
    if (ch == '\r') {
        w.col = 0;
        return;
    }
    // The wrap waits for the next character: in a window 10 wide, the tenth leaves col at 10 and
    // nothing moves until an eleventh comes. So text that exactly fills the last row doesn't
    // scroll, and a '\n' after a full row moves down one row, not two.
    if (w.col >= w.cols()) new_line(w);
    w.inside(w.row, w.col) = Cell{ch, static_cast<std::uint8_t>(w.attr)};
    ++w.col;
}

void put_string(Window& w, const char* s) {
    for (; *s; ++s) put_char(w, static_cast<unsigned char>(*s));
    touch();
}

// Paints the background, then each window with its shadow from back to front, so a later window
// covers the shadows of earlier ones. The cursor comes from the active window, or from the screen
// position when there is none.
void compose() {
    Kit& k = kit();
    k.composed = k.background;
    // The windows stay in the list while blanked; they are just not painted.
    if (k.blanked) {
        k.composed.clear();
        k.composed.cursor_row = k.composed.cursor_col = 0;
        k.composed.cursor_visible = k.cursor_shown;
        return;
    }
    for (auto& w : k.windows) {
        // No clipping is needed, as wopen() refuses a rectangle that leaves the screen.
        for (int r = 0; r < w.height(); ++r)
            for (int c = 0; c < w.width(); ++c) k.composed.at(w.srow + r, w.scol + c) = w.cell(r, c);
        if (!w.shadow) continue;
        // A shadow changes the attribute alone, so the text beneath stays readable, and the part
        // beyond the screen's edge is left out.
        auto shade = [&](int r, int c) {
            if (r >= 0 && r < Screen::rows && c >= 0 && c < Screen::cols)
                k.composed.at(r, c).attr = static_cast<std::uint8_t>(w.shadow_attr);
        };
        // The shadow is two columns wide on the right and one row high below, shifted down and
        // right. For rows 5-10 and columns 10-20 it covers columns 21 and 22 on rows 6-11, and row
        // 11 from column 12 to 22.
        for (int r = w.srow + 1; r <= w.erow + 1; ++r) shade(r, w.ecol + 1), shade(r, w.ecol + 2);
        for (int c = w.scol + 2; c <= w.ecol + 2; ++c) shade(w.erow + 1, c);
    }
    if (Window* w = active()) {
        // A pending wrap leaves col equal to cols, which would show the cursor on the border or
        // outside the window, so it is shown on the last column.
        int col = std::min(w->col, w->cols() - 1);
        k.composed.cursor_row = w->srow + w->border() + w->row;
        k.composed.cursor_col = w->scol + w->border() + std::max(col, 0);
    } else {
        k.composed.cursor_row = k.screen_row;
        k.composed.cursor_col = k.screen_col;
    }
    k.composed.cursor_visible = k.cursor_shown;
}

// Blocks until a key is waiting, showing the screen first; no idle hook.
void wait_for_key_waiting() {
    while (!console().key_waiting()) {
        kit_present();
        console().wait_for_input(1000);
    }
}

constexpr int kIdleSliceMs = 100;  // how often the idle hook runs while a key wait sleeps

}  // namespace

KeyboardRecord kbinfo;

// --- screen ---

void videoinit() {
    // `next_handle` is not reset, so a handle from before this call never matches a window opened
    // after it.
    Kit& k = kit();
    k.windows.clear();
    k.background.clear();
    k.background.cursor_row = k.background.cursor_col = 0;
    k.screen_row = k.screen_col = 0;
    k.cursor_shown = true;
    k.blanked = false;
    k.fail_next_ssave = false;
    k.pending_scan = -1;
    k.print_job.clear();
    k.last_present_tick = 0;
    kbinfo.idle_hook = nullptr;
    touch();
}

void hidecur() { kit().cursor_shown = false, touch(); }
void showcur() { kit().cursor_shown = true, touch(); }
// The 1-based position of the screen's own cursor, which gotoxy() and clrscr() set; windows keep
// theirs apart, read with wreadcur().
int wherex() { return kit().screen_col + 1; }
int wherey() { return kit().screen_row + 1; }

void gotoxy(int x, int y) {
    // A position off the screen is ignored and the cursor stays where it was.
    if (x < 1 || x > Screen::cols || y < 1 || y > Screen::rows) return;
    kit().screen_col = x - 1;
    kit().screen_row = y - 1;
    touch();
}

void clrscr() {
    Kit& k = kit();
    if (k.windows.empty()) {
        k.background.clear();
    } else {
        k.blanked = true;  // windows stay; srestore() shows them again
    }
    k.screen_row = k.screen_col = 0;
    touch();
}

// --- windows ---

WHANDLE wopen(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr) {
    // The ends are inclusive, so a single cell is a legal window without a border. compose()
    // relies on this check when it indexes the screen.
    if (srow < 0 || scol < 0 || erow >= Screen::rows || ecol >= Screen::cols || srow > erow || scol > ecol)
        return 0;
    // A border needs at least three rows and three columns, which leaves one cell inside.
    if (btype != BORDER_NONE && (erow - srow < 2 || ecol - scol < 2)) return 0;
    Window w;
    w.handle = kit().next_handle++;
    w.srow = srow, w.scol = scol, w.erow = erow, w.ecol = ecol;
    // Any border type not known here is drawn as a double one.
    w.btype = (btype == BORDER_SINGLE_DOUBLE || btype == BORDER_NONE) ? btype : BORDER_DOUBLE;
    w.battr = battr & 0xFF, w.wattr = wattr & 0xFF, w.attr = w.wattr;
    // The rectangle must be set before this, since width() and height() are worked out from it,
    // and the cells must exist before draw_border() writes to them.
    w.cells.assign(static_cast<std::size_t>(w.width() * w.height()), Cell{' ', static_cast<std::uint8_t>(w.wattr)});
    draw_border(w);
    kit().windows.push_back(std::move(w));
    touch();
    // Read from the stored window, as `w` has been moved from.
    return kit().windows.back().handle;
}

int wactiv(WHANDLE handle) {
    auto& ws = kit().windows;
    auto it = std::find_if(ws.begin(), ws.end(), [&](const Window& w) { return w.handle == handle; });
    if (it == ws.end()) return -1;
    // Moves the window to the end and keeps the order of the others: with A B C D, activating B
    // gives A C D B.
    std::rotate(it, it + 1, ws.end());
    touch();
    return 0;
}

// Closes the active window, whichever that is; the one next beneath becomes active. To close a
// particular window, activate it first.
int wclose() {
    if (kit().windows.empty()) return -1;
    kit().windows.pop_back();
    touch();
    return 0;
}

void wcloseall() {
    kit().windows.clear();
    // With no windows left there is nothing for the blanking to hide, so the background shows
    // again.
    kit().blanked = false;
    touch();
}

WHANDLE whandle() {
    Window* w = active();
    return w ? w->handle : 0;
}

int wtitle(const char* str, int pos, int attr) {
    Window* w = active();
    if (!w || !w->border()) return -1;
    std::string t(str);
    // Leaves both corners alone; a longer title is cut.
    int room = w->width() - 2;
    if (static_cast<int>(t.size()) > room) t.resize(static_cast<std::size_t>(room));
    int len = static_cast<int>(t.size());
    // In a window 20 wide, a title of 9 starts at column 1 on the left, at (20 - 9) / 2 = 5 in the
    // centre, and at 20 - 1 - 9 = 10 on the right, ending just before the corner.
    int start = pos == TITLE_LEFT ? 1 : pos == TITLE_RIGHT ? w->width() - 1 - len : (w->width() - len) / 2;
    for (int i = 0; i < len; ++i)
        w->cell(0, start + i) = Cell{static_cast<std::uint8_t>(t[i]), static_cast<std::uint8_t>(attr)};
    touch();
    return 0;
}

int wmessage(const char* str, int border, int leftofs, int attr) {
    Window* w = active();
    if (!w || !w->border()) return -1;
    int r = border == BORDER_BOTTOM ? w->height() - 1 : 0;
    // The offset counts from the window's left edge, so 0 overwrites the corner. A negative one
    // drops that many leading characters, because `str` moves on even where nothing is written.
    for (int c = leftofs; *str && c < w->width() - 1; ++c, ++str)
        if (c >= 0) w->cell(r, c) = Cell{static_cast<std::uint8_t>(*str), static_cast<std::uint8_t>(attr)};
    touch();
    return 0;
}

int wshadow(int attr) {
    Window* w = active();
    if (!w) return -1;
    w->shadow = true;
    w->shadow_attr = attr & 0xFF;
    touch();
    return 0;
}

// --- output ---

int wcclear(int attr) {
    // `attr` colours only the cleared cells; later text still uses the attribute from wtextattr().
    Window* w = active();
    if (!w) return -1;
    for (int r = 0; r < w->rows(); ++r)
        for (int c = 0; c < w->cols(); ++c) w->inside(r, c) = Cell{' ', static_cast<std::uint8_t>(attr)};
    w->row = w->col = 0;
    touch();
    return 0;
}

int wgotoxy(int row, int col) {
    Window* w = active();
    if (!w || row < 0 || col < 0 || row >= w->rows() || col >= w->cols()) return -1;
    w->row = row, w->col = col;
    touch();
    return 0;
}

void wreadcur(int* row, int* col) {
    Window* w = active();
    *row = w ? w->row : 0;
    *col = w ? w->col : 0;
}

void wtextattr(int attr) {
    // No touch() here: nothing on the screen changes until something is written with it.
    if (Window* w = active()) w->attr = attr & 0xFF;
}

int wprintf(const char* fmt, ...) {
    Window* w = active();
    if (!w) return -1;
    char buf[256];  // at most 255 characters a call
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    put_string(*w, buf);
    return 0;
}

int wputs(const char* str) {
    Window* w = active();
    if (!w) return -1;
    put_string(*w, str);
    return 0;
}

// Writes straight into the cells: the window's cursor and text attribute stay as they are, text
// past the right edge is cut, and control characters are stored rather than acted on.
int wprints(int row, int col, int attr, const char* str) {
    Window* w = active();
    if (!w || row < 0 || row >= w->rows() || col < 0) return -1;
    for (int c = col; *str && c < w->cols(); ++c, ++str)
        w->inside(row, c) = Cell{static_cast<std::uint8_t>(*str), static_cast<std::uint8_t>(attr)};
    touch();
    return 0;
}

int wcenters(int row, int attr, const char* str) {
    Window* w = active();
    if (!w) return -1;
    int len = static_cast<int>(std::strlen(str));
    // Text that is too wide is refused, not cut. In 20 columns, a text of 5 starts at 10 - 2 = 8.
    if (len > w->cols()) return -1;
    return wprints(row, w->cols() / 2 - len / 2, attr, str);
}

int wputsw(const char* str) {
    Window* w = active();
    if (!w) return -1;
    while (*str) {
        if (*str == '\n' || *str == ' ') {
            // A blank at a full row's end is dropped, so the next row doesn't begin with it.
            if (*str == '\n' || w->col < w->cols()) put_char(*w, static_cast<unsigned char>(*str));
            ++str;
            continue;
        }
        // With 10 columns and the cursor at 7, a word of 5 would end at 12 and moves down; from
        // column 5 it ends at 10 and just fits. A word longer than a row starts at column 0 and
        // put_char() wraps it.
        std::size_t len = std::strcspn(str, " \n");
        // A word that does not fit the rest of the row starts the next one.
        if (w->col > 0 && w->col + static_cast<int>(len) > w->cols()) new_line(*w);
        for (std::size_t i = 0; i < len; ++i) put_char(*w, static_cast<unsigned char>(str[i]));
        str += len;
    }
    touch();
    return 0;
}

void setattr(int attr, int count) {
    Window* w = active();
    if (!w) return;
    // Works on copies, so the cursor stays put. The run goes on from row to row, changes
    // attributes only, and stops at the last row without scrolling.
    int r = w->row, c = w->col;
    for (; count > 0 && r < w->rows(); --count) {
        if (c >= w->cols()) {
            c = 0;
            if (++r >= w->rows()) break;
        }
        w->inside(r, c++).attr = static_cast<std::uint8_t>(attr);
    }
    touch();
}

// --- keyboard and timer ---

bool kbhit() {
    Kit& k = kit();
    // The second half of a key getch_raw() has begun counts as waiting.
    if (k.pending_scan >= 0) return true;
    // Show progress now and then while a long operation polls (a search scan), not on every poll.
    std::uint32_t now = console().ticks();
    // The unsigned difference also covers the count starting again at midnight: it becomes very
    // large, so the screen is shown.
    if (k.dirty && now - k.last_present_tick >= 2) kit_present();
    return console().key_waiting();
}

// Drops a half-delivered key as well as the waiting ones.
void kbflush() {
    kit().pending_scan = -1;
    while (console().key_waiting()) console().read_key();
}

// Hands over a key without a character in two calls, first 0 and then its scan code: F1 (0x3B00)
// gives 0, then 0x3B. A key with a character gives that alone.
int getch_raw() {
    Kit& k = kit();
    if (k.pending_scan >= 0) {
        int scan = k.pending_scan;
        k.pending_scan = -1;
        return scan;
    }
    wait_for_key_waiting();
    KeyWord key = console().read_key();
    if (char_of(key) == 0 || char_of(key) == 0xE0) {
        k.pending_scan = scan_of(key);
        return 0;
    }
    return char_of(key);
}

KeyWord getxch() {
    // A scan code left from getch_raw() belongs to a key already read, so it must not turn up
    // after this one.
    kit().pending_scan = -1;
    for (;;) {
        if (console().key_waiting()) return console().read_key();
        // The hook runs before the screen is shown, so what it draws appears in the same round.
        if (kbinfo.idle_hook) kbinfo.idle_hook();
        kit_present();
        console().wait_for_input(kIdleSliceMs);
    }
}

KeyWord waitkey() {
    kbflush();
    return getxch();
}

int waitkeyt(int ticks) {
    kbflush();
    std::uint32_t start = console().ticks();
    for (;;) {
        // Looked at before the time, so a key that came during the last sleep still counts.
        if (console().key_waiting()) return console().read_key();
        // With a start 5 ticks before midnight and a count of 3 now, the sum below gives 3 + 5 = 8
        // ticks gone.
        std::uint32_t now = console().ticks();
        // The BIOS count starts again from 0 at midnight.
        std::uint32_t gone = now >= start ? now - start : now + TICKS_PER_DAY - start;
        if (gone >= static_cast<std::uint32_t>(ticks)) return -1;
        if (kbinfo.idle_hook) kbinfo.idle_hook();
        kit_present();
        // The subtraction can't wrap, as the time-out has already returned when gone reaches
        // ticks. The sleep is the shorter of what is left and one idle slice.
        const std::uint64_t left_ms = ms_for_ticks(static_cast<std::uint32_t>(ticks) - gone);
        console().wait_for_input(static_cast<int>(std::min<std::uint64_t>(left_ms, kIdleSliceMs)));
    }
}

std::uint32_t biostime() { return console().ticks(); }

// The key stays in the queue for the next read.
void kbwait() { wait_for_key_waiting(); }

// --- template input ---

namespace {

// One position of the template: which characters it takes and whether letters get their case set.
struct Field {
    char kind;   // # D T X P
    bool mixed;  // mixed case at this position
};

bool accepts(char kind, unsigned char c) {
    bool digit = c >= '0' && c <= '9';
    bool letter = is_ascii_letter(static_cast<char>(c));
    switch (kind) {
        case '#': return digit;
        case 'D': return digit || c == '-' || c == '/';
        case 'T': return digit || c == ' ' || c == '(' || c == ')' || c == '-';
        case 'X': return digit || letter || c == ' ';
        case 'P': return c >= 0x20 && c <= 0x7E;  // any printable character
        default: return false;
    }
}

bool starts_word_after(char c) {
    return c == ' ' || c == ',' || c == '-' || c == '.' || c == '/' || c == '_';
}

}  // namespace

// First goes through the whole template, printing prompts and collecting positions, then reads
// keys against them. Returns 0 on Enter and 1 on Esc, which leaves `buf` empty. `buf` needs room
// for one character per position and the terminator.
int winputsf(char* buf, const char* fmt) {
    Window* w = active();
    std::vector<Field> fields;
    bool mixed = false;
    for (const char* p = fmt; *p; ++p) {
        // Text in quotes is a prompt. Without a closing quote, the rest of the template is printed
        // and ends it.
        if (*p == '\'') {
            const char* end = std::strchr(p + 1, '\'');
            std::string prompt(p + 1, end ? end : p + std::strlen(p));
            if (w) put_string(*w, prompt.c_str());
            if (!end) break;
            p = end;
        } else if (*p == '!') {
            // Each M between exclamation marks flips the mixed case for the positions after it, so
            // a second one turns it off.
            for (++p; *p && *p != '!'; ++p)
                if (*p == 'M' || *p == 'm') mixed = !mixed;  // other letters: prompt copying
            // `p` is at the terminator here, and the loop's own step would carry it past the end.
            if (!*p) break;
        } else if (std::strchr("#DTXP", *p)) {
            fields.push_back(Field{*p, mixed});
        }
    }
    std::string typed;
    for (;;) {
        KeyWord key = getxch();
        unsigned char c = char_of(key);
        // Enter is taken at any length, even with positions still unfilled.
        if (c == char_of(keys::Enter)) {
            std::memcpy(buf, typed.c_str(), typed.size() + 1);
            return 0;
        }
        if (c == char_of(keys::Esc)) {
            buf[0] = '\0';
            return 1;
        }
        if (c == char_of(keys::Backspace)) {
            if (!typed.empty()) {
                typed.pop_back();
                if (!w || w->col == 0) continue;
                --w->col;
                w->inside(w->row, w->col) = Cell{' ', static_cast<std::uint8_t>(w->attr)};
                touch();
            }
            continue;
        }
        // Skips keys without a character and typing beyond the last position, which also keeps the
        // index below in range.
        if (c == 0 || c == 0xE0 || typed.size() >= fields.size()) continue;
        const Field& f = fields[typed.size()];
        if (f.mixed && is_ascii_letter(static_cast<char>(c))) {
            // A letter is raised at the start and after a separator, and lowered elsewhere: at P
            // positions "mary-ann SMITH" becomes "Mary-Ann Smith".
            const bool upper = typed.empty() || starts_word_after(typed.back());
            c = static_cast<unsigned char>(upper ? ascii_upper(static_cast<char>(c)) : ascii_lower(static_cast<char>(c)));
        }
        // A character the position doesn't take is dropped silently and the position stays open.
        if (!accepts(f.kind, c)) continue;
        typed += static_cast<char>(c);
        if (w) {
            put_char(*w, c);
            touch();
        }
    }
}

// --- other ---

void wperror(const char* message) {
    int len = static_cast<int>(std::strlen(message));
    // Two border columns and a blank on each side make the 4; the 9 is the length of the title,
    // which must fit when the message is shorter.
    int width = std::min(std::max(len, 9) + 4, Screen::cols);
    int scol = (Screen::cols - width) / 2;
    WHANDLE box = wopen(10, scol, 12, scol + width - 1, BORDER_DOUBLE, 0x4F, 0x4F);
    if (box) {
        wtitle("[ Error ]", TITLE_CENTRE, 0x4F);
        wprints(0, 1, 0x4F, message);
    }
    console().beep();
    // Keys typed ahead are thrown away so that they can't dismiss the message before it is seen.
    kbflush();
    wait_for_key_waiting();
    console().read_key();
    // wclose() takes whatever is active, so the box is brought to the front first and nothing else
    // can be closed in its place.
    if (box && wactiv(box) == 0) wclose();
}

void wperror_because(const char* head, std::string_view detail) {
    std::string message = std::string(" ") + head;
    // The widest box holds a message of the screen's width less 4 (border and a blank each side).
    const std::size_t widest = static_cast<std::size_t>(Screen::cols - 4);
    // Detail is added only if there is room for ": ", the closing blank and at least 4 characters,
    // the shortest cut being one character and "...". This also keeps the unsigned subtractions
    // below from wrapping.
    if (!detail.empty() && message.size() + 3 + 4 <= widest) {
        const std::size_t room = widest - message.size() - 3;  // less ": " and the closing blank
        // If the widest is 76 and the message has 20, room is 53: a detail of 60 is cut to 50 and
        // "..." added, so the whole comes to 20 + 2 + 53 + 1 = 76.
        std::string cut(detail.substr(0, detail.size() > room ? room - 3 : detail.size()));
        if (detail.size() > room) cut += "...";
        message += ": " + cut;
    }
    wperror((message + " ").c_str());
}

ScreenCopy ssave() {
    // Fails once on request by returning null, then works again, so a caller has to check the
    // result.
    if (kit().fail_next_ssave) {
        kit().fail_next_ssave = false;
        return nullptr;
    }
    auto copy = std::make_unique<SavedScreen>();
    copy->screen = kit_screen();
    return copy;
}

void srestore(ScreenCopy copy) {
    // The windows never lost their cells: showing them again restores the saved screen exactly.
    (void)copy;
    // Ends the blanking that clrscr() began over open windows. What was written to them meanwhile
    // shows too, as writing goes on while they are hidden.
    kit().blanked = false;
    touch();
    kit_present();
}

TimeOfDay systime() { return console().time_of_day(); }

void prn_begin() { kit().print_job.clear(); }

void prnputs(const char* str) {
    for (; *str; ++str) {
        // The print job gets a carriage return before each line feed: "a\nb" becomes a, CR, LF, b.
        if (*str == '\n') kit().print_job += '\r';
        kit().print_job += *str;
    }
}

void prnscreen(int srow, int scol, int erow, int ecol) {
    // Takes the composed screen, windows included, but only its characters. The rectangle is
    // inclusive and cut to the screen.
    const Screen& s = kit_screen();
    for (int r = std::max(srow, 0); r <= erow && r < Screen::rows; ++r) {
        for (int c = std::max(scol, 0); c <= ecol && c < Screen::cols; ++c) kit().print_job += static_cast<char>(s.at(r, c).ch);
        kit().print_job += "\r\n";
    }
}

bool prn_end(std::string* error) {
    std::string err;
    bool ok = console().print_job(kit().print_job, err);
    // The job is dropped whether or not it was printed, so a retry has to build it again.
    kit().print_job.clear();
    if (error) *error = err;
    return ok;
}

// --- for tests and consoles ---

const Screen& kit_screen() {
    // Composes only when something changed since the last call. The reference is to the one shared
    // screen, whose contents change at a later composition; ssave() copies it for that reason.
    if (kit().dirty) {
        compose();
        kit().dirty = false;
    }
    return kit().composed;
}

void kit_present() {
    console().present(kit_screen());
    // kbhit() measures its pause between updates from here, so each showing of the screen, whoever
    // asked for it, puts off the next one.
    kit().last_present_tick = console().ticks();
}

void kit_fail_next_ssave() { kit().fail_next_ssave = true; }
