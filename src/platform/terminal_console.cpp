// The console on a real terminal. This file is the only one that talks to curses.
#include "platform/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/keymap.h"
#include "platform/screen.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace {

constexpr KeyWord kEsc = 0x011B;
constexpr int kEscDelayMs = 25;  // long enough for a key's sequence, short enough for Esc

// --- signals: the handlers only note the signal and wake the input wait ---

volatile sig_atomic_t g_end_signal = 0;  // SIGINT, SIGTERM, SIGHUP, SIGQUIT: end the program
volatile sig_atomic_t g_resized = 0;
int g_wake[2] = {-1, -1};  // self-pipe: read end polled beside the terminal

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};
struct sigaction g_old_actions[std::size(kSignals)];

extern "C" void on_signal(int sig) {
    int saved = errno;
    if (sig == SIGWINCH)
        g_resized = 1;
    else if (g_end_signal == 0)
        g_end_signal = sig;
    char b = 0;
    if (g_wake[1] >= 0 && write(g_wake[1], &b, 1) < 0) {
        // a full pipe already wakes the wait
    }
    errno = saved;
}

bool open_wake_pipe() {
    if (pipe(g_wake) != 0) return false;
    for (int fd : g_wake) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);  // not for the child shell
    }
    return true;
}

void drain_wake_pipe() {
    char buf[64];
    while (read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

void install_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // file reads elsewhere in the program must not fail with EINTR
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &g_old_actions[i]);
}

void restore_signals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_old_actions[i], nullptr);
    for (int& fd : g_wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

// --- drawing ---

// PC colour order is blue, green, cyan, red, magenta, brown, white; ANSI swaps red and blue.
constexpr short kAnsiOfPc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How light a PC colour looks (0..100), to choose reverse video on a terminal without colour.
int lightness(int pc) {
    int l = ((pc & 4) ? 30 : 0) + ((pc & 2) ? 59 : 0) + ((pc & 1) ? 11 : 0);
    return (pc & 8) ? 50 + l / 2 : l / 2;
}

// Pair 0 is fixed; make it grey on black (assume_default_colors) and give black on black its
// number instead.
short pair_for(int index) { return static_cast<short>(index == 7 ? 0 : index == 0 ? 7 : index); }

struct Look {
    attr_t attrs = A_NORMAL;
    short pair = 0;
};

std::array<Look, 256> make_looks() {
    std::array<Look, 256> looks{};
    int n = 0;  // colours used for foregrounds: 16, 8 (bright as bold) or none
    if (has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS >= 128)
            n = 16;
        else if (COLORS >= 8 && COLOR_PAIRS >= 64)
            n = 8;
    }
    if (n) {
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < n; ++fg) {
                short pair = pair_for(bg * n + fg);
                short ansi_fg = static_cast<short>(kAnsiOfPc[fg & 7] + (fg & 8));
                if (pair) init_pair(pair, ansi_fg, kAnsiOfPc[bg]);
            }
    }
    for (int a = 0; a < 256; ++a) {
        int fg = a & 15, bg = (a >> 4) & 7;
        Look& l = looks[a];
        if (a & 0x80) l.attrs |= A_BLINK;
        if (n == 16) {
            l.pair = pair_for(bg * 16 + fg);
        } else {
            if (fg & 8) l.attrs |= A_BOLD;
            if (n == 8)
                l.pair = pair_for(bg * 8 + (fg & 7));
            else if (lightness(bg) > lightness(fg))
                l.attrs |= A_REVERSE;  // the highlight bar and other dark-on-light text
        }
    }
    return looks;
}

// Without a UTF-8 locale: plain ASCII stand-ins for the PC's graphic characters.
wchar_t ascii_glyph(char32_t u) {
    if (u < 0x80) return static_cast<wchar_t>(u);
    if (u == 0x2500 || u == 0x2550) return L'-';
    if (u == 0x2502 || u == 0x2551) return L'|';
    if (u >= 0x2500 && u < 0x2580) return L'+';
    if (u >= 0x2580 && u < 0x25A0) return L'#';
    return L'?';
}

// The CP437 character a typed non-ASCII character shows as (scan code 0, as from Alt+keypad).
std::optional<KeyWord> pc_key_for_unicode(wint_t wc) {
    for (int b = 0x80; b < 0x100; ++b)
        if (cp437_to_unicode(static_cast<std::uint8_t>(b)) == static_cast<char32_t>(wc))
            return static_cast<KeyWord>(b);
    return std::nullopt;
}

// xterm's sequences for keys that some terminal descriptions (screen, tmux, vt100) leave out;
// tmux and most emulators send them whatever TERM says. Bound only where the description has
// nothing, to ncurses' codes or to codes of our own.
struct FallbackKey {
    const char* seq;
    int code;          // 0: a code of our own, reported by name
    const char* name;  // the terminfo name keymap knows it by
};
constexpr FallbackKey kFallbackKeys[] = {
    {"\033[6;5~", 0, "kNXT5"}, {"\033[5;5~", 0, "kPRV5"}, {"\033Ok", 0, "kpADD"},
    {"\033Om", 0, "kpSUB"},    {"\033Oj", 0, "kpMUL"},    {"\033Oo", 0, "kpDIV"},
    {"\033Ox", 0, "ka2"},      {"\033Or", 0, "kc2"},      {"\033Ot", 0, "kb1"},
    {"\033Ov", 0, "kb3"},      {"\033Op", 0, "kpZRO"},    {"\033On", 0, "kpDOT"},
    {"\033OM", KEY_ENTER, ""}, {"\033Ow", KEY_A1, ""},    {"\033Oy", KEY_A3, ""},
    {"\033Ou", KEY_B2, ""},    {"\033Oq", KEY_C1, ""},    {"\033Os", KEY_C3, ""},
    {"\033OP", KEY_F(1), ""},  {"\033OQ", KEY_F(2), ""},  {"\033OR", KEY_F(3), ""},
    {"\033OS", KEY_F(4), ""},  {"\033[15~", KEY_F(5), ""}, {"\033[17~", KEY_F(6), ""},
    {"\033[18~", KEY_F(7), ""}, {"\033[19~", KEY_F(8), ""}, {"\033[20~", KEY_F(9), ""},
    {"\033[21~", KEY_F(10), ""}, {"\033[1~", KEY_HOME, ""}, {"\033[4~", KEY_END, ""},
    {"\033[H", KEY_HOME, ""},  {"\033[F", KEY_END, ""},   {"\033[2~", KEY_IC, ""},
    {"\033[3~", KEY_DC, ""},   {"\033[5~", KEY_PPAGE, ""}, {"\033[6~", KEY_NPAGE, ""},
    {"\033[A", KEY_UP, ""},    {"\033[B", KEY_DOWN, ""},  {"\033[C", KEY_RIGHT, ""},
    {"\033[D", KEY_LEFT, ""},
};
constexpr int kOwnKeyBase = 0x6000;  // above any code ncurses hands out

void define_fallback_keys() {
    for (std::size_t i = 0; i < std::size(kFallbackKeys); ++i) {
        const FallbackKey& f = kFallbackKeys[i];
        if (key_defined(f.seq) == 0) define_key(f.seq, f.code ? f.code : kOwnKeyBase + static_cast<int>(i));
    }
}

const char* name_of_key(int code) {
    int own = code - kOwnKeyBase;
    if (own >= 0 && own < static_cast<int>(std::size(kFallbackKeys))) return kFallbackKeys[own].name;
    const char* name = keyname(code);
    return name ? name : "";
}

// Whether the terminal description can drive a full screen; defined at the end of the file.
bool terminal_can_serve(const char* term, std::string& error);

class TerminalConsole;
TerminalConsole* g_live = nullptr;  // for the signal path and the exit handler
void restore_live_terminal();

class TerminalConsole : public Console {
public:
    explicit TerminalConsole(SCREEN* screen, bool utf8) : screen_(screen), utf8_(utf8) {
        g_live = this;
        looks_ = make_looks();
        cbreak();  // Ctrl-C stays a signal: the way out of last resort
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        set_escdelay(kEscDelayMs);
        define_fallback_keys();
        draw();
    }
    ~TerminalConsole() override { restore(); }

    // Gives the terminal back as it was; safe to call more than once.
    void restore() {
        if (g_live != this) return;
        g_live = nullptr;
        curs_set(1);
        endwin();
        delscreen(screen_);
        std::fflush(stdout);
        restore_signals();
    }

    bool key_waiting() override { return look_for_keys(false); }

    KeyWord read_key() override {
        while (!look_for_keys(true)) sleep_for_input(-1);
        KeyWord k = keys_.front();
        keys_.pop_front();
        return k;
    }

    bool wait_for_input(int max_ms) override {
        if (look_for_keys(false)) return true;
        sleep_for_input(std::max(max_ms, 0));
        return look_for_keys(true);
    }

    void present(const Screen& screen) override {
        service();
        wanted_ = screen;
        draw();
    }

    std::uint32_t ticks() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::tm tm{};
        localtime_r(&ts.tv_sec, &tm);
        std::uint64_t ms = ((tm.tm_hour * 60ULL + tm.tm_min) * 60ULL + tm.tm_sec) * 1000ULL +
                           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
        return static_cast<std::uint32_t>(ms * 182 / 10000);  // since midnight, as the BIOS counts
    }

    TimeOfDay time_of_day() override {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        return TimeOfDay{static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                         static_cast<unsigned>(tm.tm_sec)};
    }

    void beep() override { ::beep(); }

    void suspend() override {
        if (suspended_) return;
        suspended_ = true;
        def_prog_mode();
        curs_set(1);
        endwin();
        std::fflush(stdout);
    }

    void resume() override {
        if (!suspended_) return;
        suspended_ = false;
        // Ctrl-C typed in the child went to us too; it was meant for the child.
        if (g_end_signal == SIGINT) g_end_signal = 0;
        reset_prog_mode();
        g_resized = 1;  // the terminal may have changed size meanwhile
        service();
        redraw_all();
    }

    bool print_job(std::string_view bytes, std::string& error) override { return printer_send(bytes, error); }

    [[noreturn]] void end(int status) override {
        restore();
        std::exit(status);
    }

private:
    // Acts on what the signal handlers noted.
    void service() {
        if (!g_end_signal && !g_resized) return;
        drain_wake_pipe();
        if (g_end_signal) {
            int sig = g_end_signal;
            restore();
            std::exit(128 + sig);
        }
        g_resized = 0;
        winsize ws{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            resize_term(ws.ws_row, ws.ws_col);
        redraw_all();
    }

    // Sleeps in poll() until the terminal or a signal has something, or `ms` have passed.
    void sleep_for_input(int ms) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        int n = poll(fds, 2, ms);
        if (n <= 0) return;  // time up, or a signal: service() sees to it
        if (fds[1].revents) drain_wake_pipe();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // The terminal has gone (no SIGHUP came): end as a hang-up would.
            if (!g_end_signal) g_end_signal = SIGHUP;
        }
    }

    // Moves every key the terminal has sent into keys_.
    // A search scan asks whether a key is waiting between every line or page. Reading the
    // terminal at most once a millisecond for those asks is as quick for a person and spares a
    // system call each time; after a wait, and for a key that must come, it is always read.
    bool look_for_keys(bool always) {
        service();
        if (!suspended_ && keys_.empty()) {  // reading would take the terminal back
            auto now = std::chrono::steady_clock::now();
            if (always || now - last_read_ >= std::chrono::milliseconds(1)) {
                read_terminal();
                last_read_ = now;
            }
        }
        return !keys_.empty();
    }

    void read_terminal() {
        wint_t wc = 0;
        for (int r; (r = wget_wch(stdscr, &wc)) != ERR;) take(r, wc);
    }

    void take(int r, wint_t wc) {
        if (r == KEY_CODE_YES) {
            if (wc == KEY_RESIZE) {
                g_resized = 1;
                service();
                return;
            }
            int code = static_cast<int>(wc);
            if (auto k = pc_key_for_curses(code, name_of_key(code))) keys_.push_back(*k);
            return;
        }
        if (wc == 0x1B) return take_escape();
        if (wc < 0x80) {
            if (auto k = pc_key_for_byte(static_cast<unsigned char>(wc))) keys_.push_back(*k);
        } else if (auto k = pc_key_for_unicode(wc)) {
            keys_.push_back(*k);
        }
    }

    // Esc alone, Esc + letter (Alt), or the rest of a sequence ncurses did not know.
    void take_escape() {
        wint_t next = 0;
        int r = wget_wch(stdscr, &next);  // ncurses waited the Esc delay already: it came along
        if (r == OK && next == '[') return skip_sequence();
        if (r == OK && next == 'O') {
            wint_t third = 0;
            int r3 = wget_wch(stdscr, &third);
            if (r3 == OK) return;  // an unknown ESC O x sequence
            keys_.push_back(*pc_key_for_alt('O'));
            if (r3 != ERR) take(r3, third);
            return;
        }
        if (r == OK && next < 0x80) {
            if (auto alt = pc_key_for_alt(static_cast<unsigned char>(next))) {
                keys_.push_back(*alt);
                return;
            }
        }
        keys_.push_back(kEsc);
        if (r != ERR) take(r, next);
    }

    // Drops an unknown CSI sequence (parameters and intermediates up to the final byte).
    void skip_sequence() {
        wint_t wc = 0;
        for (int i = 0; i < 32; ++i) {
            int r = wget_wch(stdscr, &wc);
            if (r == ERR) return;
            if (r != OK || wc < 0x20 || wc > 0x7E) return take(r, wc);
            if (wc >= 0x40) return;  // the final byte
        }
    }

    void redraw_all() {
        clearok(curscr, TRUE);
        shown_valid_ = false;
        draw();
    }

    bool too_small() const { return LINES < Screen::rows || COLS < Screen::cols; }

    void draw() {
        if (suspended_) return;
        if (too_small()) return show_size_notice();
        if (notice_shown_) {
            erase();
            notice_shown_ = false;
            shown_valid_ = false;
        }
        bool changed = false;
        for (int row = 0; row < Screen::rows; ++row) {
            auto first = wanted_.cells.begin() + row * Screen::cols;
            if (shown_valid_ && std::equal(first, first + Screen::cols, shown_.cells.begin() + row * Screen::cols))
                continue;
            std::array<cchar_t, Screen::cols> line{};
            for (int col = 0; col < Screen::cols; ++col) {
                const Cell& c = wanted_.at(row, col);
                char32_t u = cp437_to_unicode(c.ch);
                wchar_t text[2] = {utf8_ ? static_cast<wchar_t>(u) : ascii_glyph(u), 0};
                setcchar(&line[col], text, looks_[c.attr].attrs, looks_[c.attr].pair, nullptr);
            }
            mvadd_wchnstr(row, 0, line.data(), Screen::cols);
            changed = true;
        }
        bool cursor_moved = !shown_valid_ || wanted_.cursor_row != shown_.cursor_row ||
                            wanted_.cursor_col != shown_.cursor_col ||
                            wanted_.cursor_visible != shown_.cursor_visible;
        shown_ = wanted_;
        shown_valid_ = true;
        if (!changed && !cursor_moved) return;
        curs_set(wanted_.cursor_visible ? 1 : 0);
        move(std::clamp(wanted_.cursor_row, 0, Screen::rows - 1), std::clamp(wanted_.cursor_col, 0, Screen::cols - 1));
        refresh();
    }

    void show_size_notice() {
        if (notice_shown_ && notice_lines_ == LINES && notice_cols_ == COLS) return;
        notice_shown_ = true;
        notice_lines_ = LINES;
        notice_cols_ = COLS;
        char text[96];
        std::snprintf(text, sizeof text, "Marlet needs a terminal of at least %d x %d (now %dx%d)", Screen::cols,
                      Screen::rows, COLS, LINES);
        erase();
        mvaddstr(0, 0, text);
        curs_set(0);
        refresh();
    }

    SCREEN* screen_;
    bool utf8_;
    bool suspended_ = false;
    std::array<Look, 256> looks_{};
    std::deque<KeyWord> keys_;
    std::chrono::steady_clock::time_point last_read_{};
    Screen wanted_{};  // what the program presented last
    Screen shown_{};   // what the terminal shows, when shown_valid_
    bool shown_valid_ = false;
    bool notice_shown_ = false;
    int notice_lines_ = 0, notice_cols_ = 0;
};

void restore_live_terminal() {
    if (g_live) g_live->restore();
}

bool codeset_is_utf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Character classes stay those of the user's locale only when it is UTF-8 (where bytes beyond
// ASCII are no letters, as on the PC); otherwise C.UTF-8, since terminals today speak UTF-8.
bool choose_locale() {
    if (std::setlocale(LC_CTYPE, "") && codeset_is_utf8()) return true;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") && codeset_is_utf8()) return true;
    std::setlocale(LC_CTYPE, "C");
    return false;
}

}  // namespace

std::unique_ptr<Console> open_terminal_console(std::string& error) {
    if (g_live) {
        error = "the terminal is already in use";
        return nullptr;
    }
    if (!isatty(STDIN_FILENO)) {
        error = "standard input is not a terminal";
        return nullptr;
    }
    if (!isatty(STDOUT_FILENO)) {
        error = "standard output is not a terminal";
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
        error = "the terminal type is not set (TERM)";
        return nullptr;
    }
    if (!terminal_can_serve(term, error)) return nullptr;
    bool utf8 = choose_locale();
    if (!open_wake_pipe()) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return nullptr;
    }
    g_end_signal = 0;
    g_resized = 0;
    install_signals();  // before ncurses, so that it leaves these signals to us
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (!screen) {
        restore_signals();
        error = std::string("cannot set up the terminal \"") + term + "\" (TERM)";
        return nullptr;
    }
    static bool exit_handler = false;
    if (!exit_handler) exit_handler = std::atexit(restore_live_terminal) == 0;
    return std::make_unique<TerminalConsole>(screen, utf8);
}

// term.h comes last: its capability macros (lines, cursor_visible, ...) would clash with
// ordinary names above.
#include <term.h>

namespace {

// Looked up apart from newterm, which leaves memory behind when it fails and would already
// have written to the terminal.
bool terminal_can_serve(const char* term, std::string& error) {
    int found = 0;
    if (setupterm(term, STDOUT_FILENO, &found) != OK) {
        error = std::string("the terminal type \"") + term + "\" (TERM) is not known here";
        return false;
    }
    const char* cup = tigetstr("cup");
    bool addressable = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    if (!addressable) error = std::string("the terminal \"") + term + "\" (TERM) cannot move the cursor";
    return addressable;
}

}  // namespace
