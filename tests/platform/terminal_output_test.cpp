// The terminal output against a model terminal that carries out the ANSI strings it is given
// (cursor addressing, SGR, erase, insert, automatic margins with or without the pending wrap):
// whatever the screens before and after, the model shows the wanted screen and cursor once an
// update is carried out, without ever scrolling; an update sends only what changed, with an
// attribute only where it differs; glyphs are UTF-8 or ASCII stand-ins.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/end_signals.h"
#include "platform/terminal_output.h"

namespace {

// Drives a TerminalOutput with strings from ansi_strings and judges the bytes it holds pending, in
// two ways. The parameterised model test feeds them to a ModelTerminal, compares its grid and
// cursor with the wanted Screen, then flushes them to /dev/null before the next update. The other
// tests compare the pending bytes with exact strings, or with counts worked out by hand. Both
// depend on the order update, pending, flush: a flush empties the pending bytes but leaves the
// output's idea of the terminal, on which the next update builds.
std::string csi(const std::string& s) { return "\033[" + s; }

// The strings of an ANSI terminal of `colours` colours.
TerminalStrings ansi_strings(int colours, bool last_cell_scrolls = false, bool margins = true,
                             bool insert = true) {
    TerminalStrings t;
    t.colours = colours;
    // Colours from 8 up take the bright codes: 9 gives 90 + 9 - 8 = 91. With no colours the loop
    // does nothing and the strings stay empty.
    for (int c = 0; c < colours; ++c)
        t.foreground[c] = csi(std::to_string(c < 8 ? 30 + c : 90 + c - 8) + "m");
    // Eight backgrounds even with 16 foregrounds, so an attribute's top bit cannot be a bright
    // background; the cases below expect it as blink.
    if (colours)
        for (int c = 0; c < 8; ++c) t.background[c] = csi(std::to_string(40 + c) + "m");
    // The index is a set of bits: 1 bold, 2 blink, 4 reverse. Each string starts with 0, so it
    // replaces the modes in force instead of adding to them: 5 gives "0;1;7".
    for (int m = 0; m < 8; ++m)
        t.modes[m] = csi(std::string("0") + (m & 1 ? ";1" : "") + (m & 2 ? ";5" : "") +
                         (m & 4 ? ";7" : "") + "m");
    t.bold = csi("1m");
    t.blink = csi("5m");
    t.reverse = csi("7m");
    t.normal = csi("0m") + csi("39;49m");
    // J erases from the cursor to the end, so the cursor must go home first for the whole terminal
    // to be cleared.
    t.clear = csi("H") + csi("J");
    t.cursor_hidden = csi("?25l");
    t.cursor_shown = csi("?25h");
    t.last_cell_scrolls = last_cell_scrolls;
    // A string left empty stands for an ability the terminal lacks; the variants use this to make
    // the output manage without it.
    if (margins) t.margins_off = csi("?7l"), t.margins_on = csi("?7h");
    if (insert) t.insert_one = csi("@");
    // Rows and columns count from 0 in the program and from 1 on the wire: (5, 10) becomes
    // "6;11H".
    t.move_to = [](int r, int c) {
        return csi(std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H");
    };
    t.column_to = [](int c) { return csi(std::to_string(c + 1) + "G"); };
    return t;
}

// What the model terminal shows in a cell: its character and how it looks.
struct Shown {
    char32_t ch = ' ';
    Look look;
    bool operator==(const Shown&) const = default;
};

// A terminal of `lines` x `cols` that understands ansi_strings and nothing else; anything else
// in the bytes fails the test.
class ModelTerminal {
public:
    ModelTerminal(int lines, int cols, bool pending_wrap)
        : lines_(lines), cols_(cols), pending_wrap_(pending_wrap) {
        grid_.assign(static_cast<std::size_t>(lines * cols), Shown{});
    }

    // A failed ASSERT here or in control() only leaves that one function, so callers must wrap
    // run() in ASSERT_NO_FATAL_FAILURE to stop at the first bad byte.
    void run(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[') << "not a CSI sequence at " << i;
                // Digits, ';' and '?' all lie below '@', so the first byte from '@' to '~' is the
                // final one: "6;11H" reaches control() as "6;11" and 'H'.
                std::size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
                ASSERT_LT(end, bytes.size());
                control(std::string(bytes.substr(i + 2, end - i - 2)), bytes[end]);
                i = end + 1;
                continue;
            }
            // Decodes UTF-8 of up to three bytes, which reaches U+FFFF. For E2 95 90 the lead
            // leaves 2, the next byte makes 0x95 and the last 0x2550.
            char32_t u = b;
            std::size_t n = 1;
            if (b >= 0xE0)
                u = b & 0x0F, n = 3;
            else if (b >= 0xC0)
                u = b & 0x1F, n = 2;
            for (std::size_t k = 1; k < n; ++k)
                u = (u << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            // Carriage returns, line feeds and tabs fail here too: the output has to move the
            // cursor by addresses or by writing text.
            ASSERT_GE(u, 0x20u) << "a control character in the text";
            put(u);
            i += n;
        }
    }

    const Shown& at(int r, int c) const { return grid_[static_cast<std::size_t>(r * cols_ + c)]; }
    int row() const { return row_; }
    int col() const { return col_; }
    bool cursor_visible() const { return cursor_visible_; }
    bool scrolled() const { return scrolled_; }

private:
    void control(const std::string& params, char final) {
        std::vector<int> p;
        std::string num;
        const bool priv = !params.empty() && params[0] == '?';
        for (char c : params.substr(priv ? 1 : 0)) {
            if (c == ';') {
                p.push_back(num.empty() ? 0 : std::stoi(num));
                num.clear();
            } else {
                num += c;
            }
        }
        // The last number has no ';' after it, so it is added here. This also means p is never
        // empty, and p[0] can be read for a bare "H" or "J", where it is 0.
        p.push_back(num.empty() ? 0 : std::stoi(num));
        // Any sequence, even a change of attribute, cancels a wrap that is due. The cursor is then
        // still in the last column, and the next character overwrites it instead of starting a new
        // row.
        wrap_due_ = false;
        if (priv) {
            ASSERT_TRUE(final == 'h' || final == 'l');
            if (p[0] == 7) margins_ = final == 'h';
            if (p[0] == 25) cursor_visible_ = final == 'h';
            return;
        }
        switch (final) {
            case 'H':
                // A missing or zero parameter means 1, so a bare "H" goes to the top left.
                row_ = (p.size() > 0 && p[0] ? p[0] : 1) - 1;
                col_ = (p.size() > 1 && p[1] ? p[1] : 1) - 1;
                break;
            case 'G': col_ = (p[0] ? p[0] : 1) - 1; break;
            case 'J':
                for (int i = row_ * cols_ + col_; i < lines_ * cols_; ++i)
                    grid_[static_cast<std::size_t>(i)] = Shown{' ', erased()};
                break;
            case '@':
                // Copies from the right end leftwards, so that each cell is read before it is
                // overwritten. The row's last character falls off, the cursor stays, and nothing
                // can scroll.
                for (int c = cols_ - 1; c > col_; --c) cell(row_, c) = cell(row_, c - 1);
                cell(row_, col_) = Shown{' ', erased()};
                break;
            case 'm':
                // The numbers apply in order, so "0;1;7" first clears the look, colours included,
                // and then sets bold and reverse. That is why colours must be sent again after a
                // reset.
                for (int n : p) {
                    if (n == 0)
                        look_ = Look{};
                    else if (n == 1)
                        look_.bold = true;
                    else if (n == 5)
                        look_.blink = true;
                    else if (n == 7)
                        look_.reverse = true;
                    else if (n >= 30 && n <= 37)
                        look_.fg = n - 30;
                    else if (n >= 90 && n <= 97)
                        look_.fg = n - 90 + 8;
                    else if (n >= 40 && n <= 47)
                        look_.bg = n - 40;
                    else if (n == 39)
                        look_.fg = -1;
                    else if (n == 49)
                        look_.bg = -1;
                    else
                        FAIL() << "SGR " << n;
                }
                break;
            default: FAIL() << "sequence " << params << final;
        }
        // Checked after each sequence that is not private, so that put() and cell(), which check
        // nothing, index within the grid.
        ASSERT_TRUE(row_ >= 0 && row_ < lines_ && col_ >= 0 && col_ < cols_) << row_ << "," << col_;
    }

    // Erased and inserted cells take the background in force, so an erase sent under the wrong
    // colour shows up as a wrong cell.
    Look erased() const { return Look{false, false, false, -1, look_.bg}; }
    Shown& cell(int r, int c) { return grid_[static_cast<std::size_t>(r * cols_ + c)]; }

    // Writing the last column has three outcomes. With a pending wrap the cursor stays and the
    // next character wraps first; with an immediate wrap the cursor moves on at once, so filling
    // the bottom right cell scrolls; with margins off the cursor stays and later text overwrites
    // that column.
    void put(char32_t u) {
        if (wrap_due_) {
            wrap_due_ = false;
            col_ = 0;
            next_line();
        }
        cell(row_, col_) = Shown{u, look_};
        if (col_ + 1 < cols_) {
            ++col_;
        } else if (margins_ && pending_wrap_) {
            wrap_due_ = true;
        } else if (margins_) {
            col_ = 0;
            next_line();
        }
    }
    void next_line() {
        if (row_ + 1 < lines_) {
            ++row_;
            return;
        }
        // Never reset, so one scroll fails the check after that update even if later bytes repair
        // the picture.
        scrolled_ = true;
        grid_.erase(grid_.begin(), grid_.begin() + cols_);
        grid_.resize(static_cast<std::size_t>(lines_ * cols_), Shown{' ', erased()});
    }

    int lines_, cols_;
    bool pending_wrap_;
    std::vector<Shown> grid_;
    int row_ = 0, col_ = 0;
    // Margins start on, as an output that wants them off has to send the string for it.
    bool wrap_due_ = false, margins_ = true, cursor_visible_ = true, scrolled_ = false;
    Look look_{};
};

// The model shows `want` (its characters as UTF-8 decodes them, its attributes as look_of
// gives them) and its cursor, and never scrolled.
void expect_shows(const ModelTerminal& term, const Screen& want, int colours,
                  const std::string& step) {
    ASSERT_FALSE(term.scrolled()) << step;
    for (int r = 0; r < Screen::rows; ++r)
        for (int c = 0; c < Screen::cols; ++c) {
            const Cell& cell = want.at(r, c);
            const Shown expected{cp437_to_unicode(cell.ch), look_of(cell.attr, colours)};
            const Shown& got = term.at(r, c);
            // A blank shows only its background (and reverse video).
            const bool same = expected.ch == ' '
                                  ? got.ch == ' ' && got.look.bg == expected.look.bg &&
                                        got.look.reverse == expected.look.reverse
                                  : got == expected;
            ASSERT_TRUE(same) << step << ": cell " << r << "," << c << " shows U+" << std::hex
                              << static_cast<unsigned>(got.ch) << " not U+"
                              << static_cast<unsigned>(expected.ch);
        }
    // The position is compared even when the cursor is hidden, so a hidden cursor must still be
    // placed.
    ASSERT_EQ(term.row(), want.cursor_row) << step;
    ASSERT_EQ(term.col(), want.cursor_col) << step;
    ASSERT_EQ(term.cursor_visible(), want.cursor_visible) << step;
}

// Without a pending wrap the test also tells the output that the last cell scrolls. It then needs
// margins off or insert to fill that cell; the one variant with neither is larger than the screen,
// where the screen's last cell is not the terminal's.
struct Variant {
    const char* name;
    int colours;
    int lines, cols;
    bool pending_wrap;  // the terminal's automatic margins leave the cursor at the margin
    bool margins, insert;
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class OutputAgainstModel : public ::testing::TestWithParam<Variant> {};

// Sends an update nowhere, the output's idea of the terminal kept.
void drop(TerminalOutput& out) {
    // Opened once and kept for the life of the process, since each of the many steps flushes to
    // it.
    static const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_TRUE(out.flush(null_fd));
}

// Random screens, changed a few cells, a run of rows (as a PgDn does) or all at once, the
// cursor moved, shown and hidden, and now and then drawn whole: after each update the model
// shows the screen, and beyond it (on a larger terminal) the screen's black.
TEST_P(OutputAgainstModel, ShowsEveryScreenWithoutScrolling) {
    const Variant& v = GetParam();
    TerminalOutput out(ansi_strings(v.colours, !v.pending_wrap, v.margins, v.insert), true);
    out.set_size(v.lines, v.cols);
    ModelTerminal term(v.lines, v.cols, v.pending_wrap);
    // A fixed seed with a plain remainder gives the same screens on each run, so a failing step
    // number can be reproduced.
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Few attributes and characters, so that runs and repeats are common.
    const std::uint8_t attrs[] = {0x07, 0x17, 0x1E, 0x30, 0x70, 0x4F, 0x8E, 0x08, 0x00, 0xF1};
    const std::uint8_t chars[] = {' ', 'a', 'b', 0xCD, 0xBA, 0xDB, 0x01, 0x00, 0xFF};
    // The counts 9 and 10 must match the lengths of the two arrays.
    auto any_cell = [&] { return Cell{chars[pick(9)], attrs[pick(10)]}; };
    Screen shown, want;
    for (int step = 0; step < 400; ++step) {
        const int kind = pick(10);
        if (kind == 0) {
            for (Cell& c : want.cells) c = any_cell();
        } else if (kind < 4) {
            // A run of 1 to 16 rows, cut off at the bottom of the screen. The outer columns are
            // left alone, like a window's frame, and about one cell in eight breaks the run's
            // attribute.
            const int first = pick(Screen::rows),
                      last = std::min(Screen::rows, first + 1 + pick(16));
            const std::uint8_t attr = attrs[pick(10)];
            for (int r = first; r < last; ++r)
                for (int c = 1; c < Screen::cols - 1; ++c)
                    want.at(r, c) = pick(8) ? Cell{chars[pick(9)], attr} : any_cell();
        } else {
            // Changes 1 to 12 cells, though picks may coincide. The bottom right cell gets its own
            // chance of one in three, because random picks would seldom hit the cell that can
            // scroll.
            for (int n = pick(12); n >= 0; --n)
                want.at(pick(Screen::rows), pick(Screen::cols)) = any_cell();
            if (pick(3) == 0) want.at(Screen::rows - 1, Screen::cols - 1) = any_cell();
        }
        want.cursor_row = pick(Screen::rows);
        want.cursor_col = pick(Screen::cols);
        want.cursor_visible = pick(3) != 0;
        // A null first screen asks for a whole drawing, needed at step 0 when nothing is known to
        // be shown.
        out.update(step == 0 || pick(25) == 0 ? nullptr : &shown, want);
        // The bytes must be read before drop(), which empties them.
        ASSERT_NO_FATAL_FAILURE(term.run(out.pending())) << "step " << step;
        ASSERT_NO_FATAL_FAILURE(drop(out));
        ASSERT_NO_FATAL_FAILURE(
            expect_shows(term, want, v.colours, "step " + std::to_string(step)));
        for (int r = 0; r < v.lines; ++r)
            for (int c = r < Screen::rows ? Screen::cols : 0; c < v.cols; ++c)
                ASSERT_TRUE(term.at(r, c).ch == ' ' &&
                            term.at(r, c).look.bg == look_of(0x07, v.colours).bg &&
                            !term.at(r, c).look.reverse)
                    << "beyond the screen at " << r << "," << c;
        shown = want;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, OutputAgainstModel,
    ::testing::Values(Variant{"colours16", 16, 25, 80, true, true, true},
                      Variant{"colours8", 8, 25, 80, true, true, true},
                      Variant{"no_colour", 0, 25, 80, true, true, true},
                      Variant{"scrolls_margins_off", 16, 25, 80, false, true, true},
                      Variant{"scrolls_insert", 8, 25, 80, false, false, true},
                      Variant{"larger_scrolls", 16, 30, 100, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A screen in grey on black with the cursor at the top left, drawn whole and sent nowhere.
Screen drawn_blank(TerminalOutput& out) {
    Screen s;
    out.update(nullptr, s);
    drop(out);
    return s;
}

TEST(TerminalOutput, AChangedCellIsAllThatGoesOut) {
    TerminalOutput out(ansi_strings(16), true);
    const Screen before = drawn_blank(out);
    Screen after = before;
    after.at(5, 10) = Cell{'x', 0x07};
    out.update(&before, after);
    // No attribute goes out, since the blank drawing left 0x07 in force; the last address puts the
    // cursor back.
    EXPECT_EQ(out.pending(), csi("6;11H") + "x" + csi("1;1H"));
    drop(out);
    out.update(&after, after);
    EXPECT_EQ(out.pending(), "") << "nothing changed, nothing sent";
}

// The rows of a list paged on: an address a row and the cursor's, no attribute, no clear.
TEST(TerminalOutput, APageOfRowsIsTheirTextAndAnAddressEach) {
    TerminalOutput out(ansi_strings(16), true);
    Screen before;
    for (int r = 0; r < Screen::rows; ++r)
        for (int c = 0; c < Screen::cols; ++c)
            before.at(r, c) =
                Cell{static_cast<std::uint8_t>(c == 0 || c == 79 ? 0xBA : 'a' + r % 26), 0x17};
    before.cursor_visible = false;
    out.update(nullptr, before);
    drop(out);
    Screen after = before;
    // Capitals replace small letters, so no new character equals the old one and all 78 inner
    // cells of each row must be sent.
    for (int r = 1; r <= 16; ++r)
        for (int c = 1; c < Screen::cols - 1; ++c)
            after.at(r, c).ch = static_cast<std::uint8_t>('A' + (r + c) % 26);
    out.update(&before, after);
    const std::string bytes(out.pending());
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\033'), 17) << bytes;
    // Rows 1 to 16 are 2 to 17 on the wire: eight addresses such as "2;2H" take 6 bytes with their
    // prefix, eight such as "10;2H" take 7, and the cursor's takes 6. In all 1248 + 48 + 56 + 6 =
    // 1358.
    EXPECT_EQ(bytes.size(), 16u * 78 + 8 * 6 + 8 * 7 + 6)
        << bytes;  // the text, 16 addresses, the cursor's
}

struct Change {
    int colours;
    std::uint8_t from, to;
    std::string between;  // what goes out between a cell in `from` and the next in `to`
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.colours << " colours, " << int(c.from) << " to " << int(c.to);
}

class AttributeChanges : public ::testing::TestWithParam<Change> {};

TEST_P(AttributeChanges, SendOnlyWhatDiffers) {
    const Change& c = GetParam();
    TerminalOutput out(ansi_strings(c.colours), true);
    const Screen before = drawn_blank(out);
    Screen after = before;
    after.at(3, 5) = Cell{'a', c.from};
    after.at(3, 6) = Cell{'b', c.to};
    out.update(&before, after);
    const std::string bytes(out.pending());
    // No sequence in ansi_strings contains an 'a' or a 'b', so the first of each is the cell's own
    // text. The cells are neighbours, so no address comes between them.
    const std::size_t a = bytes.find('a'), b = bytes.find('b');
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos && a < b) << bytes;
    EXPECT_EQ(bytes.substr(a + 1, b - a - 1), c.between);
}

// PC and ANSI colours swap the red and blue bits: background 3 goes out as 46, foreground 1 as 34.
// Modes can be added singly but dropped only by a full reset, so 0x97 to 0x17 sends 0m and both
// colours again. With 8 colours a bright foreground is bold, so 0x17 to 0x1F is just 1m. With
// none, 0x70 and 0x30 both show as reverse and nothing is sent between them.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeChanges,
    ::testing::Values(Change{16, 0x17, 0x17, ""}, Change{16, 0x17, 0x1E, csi("93m")},
                      Change{16, 0x17, 0x11, csi("34m")},
                      Change{16, 0x17, 0x30, csi("30m") + csi("46m")},
                      Change{16, 0x17, 0x97, csi("5m")},
                      Change{16, 0x97, 0x17, csi("0m") + csi("37m") + csi("44m")},
                      Change{8, 0x17, 0x1F, csi("1m")},
                      Change{8, 0x1F, 0x17, csi("0m") + csi("37m") + csi("44m")},
                      Change{8, 0x1E, 0x1F, csi("37m")}, Change{0, 0x07, 0x70, csi("7m")},
                      Change{0, 0x70, 0x07, csi("0m")}, Change{0, 0x70, 0x30, ""},
                      Change{0, 0x07, 0x8F, csi("1m") + csi("5m")}));

// Without a UTF-8 locale the PC's graphic characters have ASCII stand-ins.
TEST(TerminalOutput, GlyphsWithoutUtf8AreAsciiStandIns) {
    const TerminalOutput ascii(ansi_strings(16), false);
    const std::pair<std::uint8_t, const char*> cases[] = {
        {'A', "A"},  {0x00, " "}, {0x20, " "}, {0xC4, "-"}, {0xCD, "-"},
        {0xB3, "|"}, {0xBA, "|"}, {0xC9, "+"}, {0xBC, "+"}, {0xDB, "#"},
        {0xB0, "#"}, {0x01, "?"}, {0x82, "?"}, {0x7F, "?"}, {0xFF, "?"}};
    for (const auto& [ch, text] : cases) EXPECT_EQ(ascii.glyph(ch), text) << int(ch);
    const TerminalOutput utf8(ansi_strings(16), true);
    EXPECT_EQ(utf8.glyph(0xCD), "\u2550");
    EXPECT_EQ(utf8.glyph(0x82), "\u00e9");
}

TEST(TerminalOutput, TheNoticeAndTheHandBack) {
    TerminalOutput out(ansi_strings(16), true);
    out.set_size(20, 60);
    out.notice("too small");
    const std::string notice(out.pending());
    // rfind from position 0 tests for a prefix. The colours must precede the erase, which fills
    // with the background in force.
    EXPECT_EQ(notice.rfind(csi("0m") + csi("37m") + csi("40m") + csi("H") + csi("J"), 0), 0u)
        << notice;
    EXPECT_NE(notice.find(csi("1;1H") + "too small"), std::string::npos) << notice;
    EXPECT_EQ(notice.substr(notice.size() - csi("?25l").size()), csi("?25l")) << notice;
    drop(out);
    out.hand_back(0, 0);
    EXPECT_EQ(out.pending(), csi("0m") + csi("39;49m") + csi("?25h") + csi("1;1H"));
}

TEST(TerminalOutput, AFlushThatCannotWriteNotesAHangUp) {
    TerminalOutput out(ansi_strings(16), true);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    out.hand_back(0, 0);
    const std::string sent(out.pending());
    ASSERT_TRUE(out.flush(fds[1]));
    EXPECT_EQ(out.pending(), "");
    std::string got(sent.size(), '\0');
    ASSERT_EQ(::read(fds[0], got.data(), got.size()), static_cast<ssize_t>(sent.size()));
    EXPECT_EQ(got, sent);
    ::close(fds[0]);
    ::close(fds[1]);
    // Cleared first, so that the SIGHUP found below can only come from this flush.
    g_end_signal = 0;
    out.hand_back(0, 0);
    // Writing to a closed descriptor fails with an error and raises no SIGPIPE, so the test
    // process survives.
    EXPECT_FALSE(out.flush(fds[1]));  // closed now
    EXPECT_EQ(g_end_signal, SIGHUP);
    // The flag is global; left set, it would be seen by later tests in the same process.
    g_end_signal = 0;
}

}  // namespace
