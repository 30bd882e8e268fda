// The console on a real terminal: ncursesw sets the terminal's modes and reads its description,
// platform/terminal_output draws the screen; the terminal's bytes are read here and turned into
// key words by the key decoder. The only file of the program that talks to curses.
#include "platform/terminal_console.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/end_signals.h"
#include "platform/key_decoder.h"
#include "platform/keymap.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/terminal_output.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace {

constexpr int kEscDelayMs = 25;  // long enough for a key's sequence, short enough for Esc
constexpr std::size_t kMostBytesAtOnce = 1 << 16;  // a paste is read in parts, between draws

// The signals (g_end_signal, g_resized, the wake pipe) are noted in platform/end_signals.

// The screen is drawn by platform/terminal_output from the strings of the terminal
// description, which the end of this file reads; curses sets the terminal up, keeps its modes
// and gives it back.
TerminalStrings terminal_strings();

// The terminal description's key sequences, and whether it has an alternate screen; defined at
// the end of the file.
std::vector<KeyBinding> terminal_key_bindings();
bool has_alternate_screen();

// Whether the terminal description can drive a full screen; defined at the end of the file.
bool terminal_can_serve(const char* term, std::string& error);
// Clears the terminal itself (not the curses screen); defined at the end of the file.
void clear_real_terminal();

class TerminalConsole;
TerminalConsole* g_live = nullptr;  // for the signal path and the exit handler
void restore_live_terminal();

class TerminalConsole : public Console {
public:
    explicit TerminalConsole(SCREEN* screen, bool utf8)
        : screen_(screen), decoder_(terminal_key_bindings(), utf8), alternate_screen_(has_alternate_screen()),
          output_(terminal_strings(), utf8) {
        g_live = this;
        cbreak();  // Ctrl-C stays a signal: the way out of last resort
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        // curses' first refresh sets the terminal up (the alternate screen, a clear screen);
        // from then on it believes the screen blank and the cursor at the top left, where its
        // own blank window leaves it, and give_back() makes that so before curses writes again.
        refresh();
        keypad(stdscr, TRUE);  // sends the description's keypad mode: the keys its sequences name
        typeahead(-1);         // curses reads no input here, so it must not cut a refresh short for it
        output_.set_size(LINES, COLS);
        draw();
    }
    ~TerminalConsole() override { restore(); }

    // Gives the terminal back as it was; safe to call more than once.
    void restore() {
        if (g_live != this) return;
        g_live = nullptr;
        give_back();
        if (!alternate_screen_ && !suspended_) {
            // No alternate screen to leave: a clear screen, and endwin puts the cursor on its
            // bottom line for the shell.
            clear();
            refresh();
        }
        curs_set(1);
        endwin();
        delscreen(screen_);
        std::fflush(stdout);
        restore_signals();
    }

    bool key_waiting() override { return look_for_keys(false); }

    KeyWord read_key() override {
        clock_due();
        while (!look_for_keys(true)) sleep_for_input(-1);
        KeyWord k = keys_.front();
        keys_.pop_front();
        return k;
    }

    bool wait_for_input(int max_ms) override {
        if (look_for_keys(false)) return true;
        sleep_for_input(std::max(max_ms, 0));
        clock_due();
        return look_for_keys(true);
    }

    void present(const Screen& screen) override {
        clock_due();
        service();
        wanted_ = screen;
        draw();
    }

    std::uint32_t ticks() override {
        read_clock_if_due();
        return ticks_;
    }

    TimeOfDay time_of_day() override {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        return TimeOfDay{static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                         static_cast<unsigned>(tm.tm_sec)};
    }

    void beep() override { ::beep(); }

    // The terminal goes to a child cleared, as the shell's screen starts, with the cursor shown.
    // While the child runs nothing is drawn: Ctrl-Z stops this program as it stops the child,
    // with no redraw on the way back, and the screen returns only once the child has ended.
    void suspend() override {
        if (suspended_) return;
        suspended_ = true;
        leave_terminal(true);
        had_terminal_ = tcgetpgrp(STDIN_FILENO) == getpgrp();
        tstp_default(old_tstp_);
    }

    void resume() override {
        if (!suspended_) return;
        suspended_ = false;
        clock_due();
        sigaction(SIGTSTP, &old_tstp_, nullptr);
        // A child that took the terminal for its own jobs and died without giving it back (a
        // shell killed outright) would leave this program stopped by SIGTTOU at its first
        // terminal call: take the terminal back first, SIGTTOU held off meanwhile.
        sigset_t ttou, old;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &old);
        if (had_terminal_ && tcgetpgrp(STDIN_FILENO) != getpgrp()) tcsetpgrp(STDIN_FILENO, getpgrp());
        // Ctrl-C typed in the child went to us too; it was meant for the child.
        if (g_end_signal == SIGINT) g_end_signal = 0;
        if (g_end_signal) {
            // Ending (a hang-up or SIGTERM while the child ran): nothing is drawn, the terminal
            // gets the modes it had before this program.
            reset_shell_mode();
            sigprocmask(SIG_SETMASK, &old, nullptr);
            int sig = g_end_signal;
            restore();
            std::exit(128 + sig);
        }
        reset_prog_mode();
        sigprocmask(SIG_SETMASK, &old, nullptr);
        take_up();
        service();
    }

    bool print_job(std::string_view bytes, std::string& error) override { return printer_send(bytes, error); }

    [[noreturn]] void end(int status) override {
        restore();
        std::exit(status);
    }

private:
    // Acts on what the signal handlers noted.
    void service() {
        while (g_end_signal || g_resized || g_stop_asked) {
            drain_wake_pipe();
            if (g_end_signal) {
                int sig = g_end_signal;
                restore();
                std::exit(128 + sig);
            }
            if (g_stop_asked) {
                g_stop_asked = 0;
                if (!suspended_) stop_here();
                continue;
            }
            g_resized = 0;
            follow_terminal_size();
            redraw_all();
        }
    }

    void follow_terminal_size() {
        winsize ws{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            resize_term(ws.ws_row, ws.ws_col);
        output_.set_size(LINES, COLS);
    }

    // Before curses writes to the terminal again: the terminal as curses last left it (normal
    // attributes, the cursor shown at the top left), whatever was drawn here meanwhile.
    void give_back() {
        if (given_back_) return;
        given_back_ = true;
        polled_ = Polled::unknown;  // whoever has the terminal meanwhile may read those bytes
        output_.hand_back(0, 0);
        output_.flush(STDOUT_FILENO);
    }

    // The terminal handed over, for a child or for Ctrl-Z: curses' modes kept for its return,
    // the cursor shown, and (for a child) the screen cleared.
    void leave_terminal(bool cleared) {
        def_prog_mode();
        give_back();
        curs_set(1);
        endwin();
        if (cleared) clear_real_terminal();
        std::fflush(stdout);
    }

    // Ctrl-Z stops this program as it would any other; `old` gets the handler it replaces.
    static void tstp_default(struct sigaction& old) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGTSTP, &dfl, &old);
    }

    // curses takes the terminal up again (its modes, the alternate screen, a clear screen) at
    // its refresh after endwin; then the whole screen is drawn anew at the terminal's size now.
    void take_up() {
        follow_terminal_size();
        refresh();
        given_back_ = false;
        output_.forget();
        g_resized = 1;
    }

    // Ctrl-Z: the terminal is given back as for a child, the program stops, and once continued
    // it takes the terminal up again and redraws.
    void stop_here() {
        leave_terminal(false);
        struct sigaction ours {};
        tstp_default(ours);
        raise(SIGTSTP);  // stops here until continued
        sigaction(SIGTSTP, &ours, nullptr);
        if (g_end_signal) return;  // service() ends the program without drawing
        reset_prog_mode();
        take_up();
    }

    // Sleeps in poll() until the terminal or a signal has something, or `ms` have passed.
    void sleep_for_input(int ms) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        int n = poll(fds, 2, ms);
        polled_ = n < 0 ? Polled::unknown : n > 0 && (fds[0].revents & POLLIN) ? Polled::bytes : Polled::nothing;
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
    // A scan asks tens of thousands of times a second (with the timer, to show its progress):
    // the clock itself is read only every kAsksAReading asks, the terminal only when a reading
    // finds a millisecond gone since the last read. Between readings an ask costs a count. The
    // asks of a scan are at most a buffer's pass apart, so a key is still seen within about a
    // millisecond; after a wait, a present or a key taken the clock is read at the next ask.
    static constexpr int kAsksAReading = 32;

    void clock_due() { asks_left_ = 0; }

    // Reads the clock when it is due; true when it was read.
    bool read_clock_if_due() {
        if (asks_left_ > 0) {
            --asks_left_;
            return false;
        }
        asks_left_ = kAsksAReading;
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        if (ts.tv_sec != day_second_at_) {  // the time of day changes once a second
            std::tm tm{};
            localtime_r(&ts.tv_sec, &tm);
            day_second_at_ = ts.tv_sec;
            day_second_ = (tm.tm_hour * 60ULL + tm.tm_min) * 60ULL + tm.tm_sec;
        }
        ticks_ = ticks_at(day_second_ * 1000ULL + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000);
        now_ = std::chrono::steady_clock::now();
        return true;
    }

    bool look_for_keys(bool always) {
        service();
        if (!suspended_ && keys_.empty()) {  // reading would take the terminal back
            if (always) {
                clock_due();
                read_clock_if_due();
            }
            if (always || (read_clock_if_due() && now_ - last_read_ >= std::chrono::milliseconds(1))) {
                read_terminal();
                last_read_ = now_;
            }
        }
        return !keys_.empty();
    }

    // Decodes what the terminal has sent. A key cut short (an Esc, a sequence begun) waits the
    // Esc delay for its rest; then it stands as it is.
    // The wait's poll may just have said whether bytes are there, and a read that took less
    // than it could took all there were: no other system call is made for those.
    void read_terminal() {
        char buf[4096];
        Polled polled = polled_;
        polled_ = Polled::unknown;
        for (std::size_t total = 0; total < kMostBytesAtOnce;) {
            const bool bytes = polled == Polled::unknown ? input_within(0) : polled == Polled::bytes;
            polled = Polled::unknown;
            if (!bytes) {
                if (!decoder_.pending()) return;
                if (!input_within(kEscDelayMs)) {
                    decoder_.nothing_more(keys_);
                    return;
                }
                continue;
            }
            ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n > 0) {
                decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), keys_);
                total += static_cast<std::size_t>(n);
                if (static_cast<std::size_t>(n) < sizeof buf && !decoder_.pending()) return;
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
            // Readable and yet nothing: the terminal has gone. End as a hang-up would.
            if (!g_end_signal) g_end_signal = SIGHUP;
            return;
        }
    }

    // Whether the terminal has bytes for us within `ms` milliseconds.
    static bool input_within(int ms) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        return poll(&fd, 1, ms) > 0 && (fd.revents & POLLIN);
    }

    void redraw_all() {
        shown_valid_ = false;
        draw();
    }

    bool too_small() const { return LINES < Screen::rows || COLS < Screen::cols; }

    void draw() {
        if (suspended_ || given_back_) return;
        if (too_small()) return show_size_notice();
        if (notice_shown_) {
            notice_shown_ = false;
            shown_valid_ = false;
        }
        // Only the cells that changed go out (a PgDn changes the text of the list rows, not
        // their frame or the rest of the screen), in one write.
        output_.update(shown_valid_ ? &shown_ : nullptr, wanted_);
        shown_ = wanted_;
        shown_valid_ = output_.flush(STDOUT_FILENO);
    }

    void show_size_notice() {
        if (notice_shown_ && notice_lines_ == LINES && notice_cols_ == COLS) return;
        notice_shown_ = true;
        notice_lines_ = LINES;
        notice_cols_ = COLS;
        char text[96];
        std::snprintf(text, sizeof text, "Marlet needs a terminal of at least %d x %d (now %dx%d)", Screen::cols,
                      Screen::rows, COLS, LINES);
        output_.notice(text);
        if (!output_.flush(STDOUT_FILENO)) notice_shown_ = false;
    }

    SCREEN* screen_;
    bool suspended_ = false;
    bool given_back_ = false;          // curses has had the terminal back (give_back) since it last took it up
    bool had_terminal_ = false;        // this program's group had the terminal when it was handed over
    struct sigaction old_tstp_ {};     // the Ctrl-Z handler while a child runs
    KeyDecoder decoder_;
    bool alternate_screen_;
    TerminalOutput output_;
    std::deque<KeyWord> keys_;
    // What the last wait's poll found of the terminal's bytes, until they are read.
    enum class Polled { unknown, bytes, nothing } polled_ = Polled::unknown;
    std::chrono::steady_clock::time_point last_read_{};
    // The clock as the asks see it (read_clock_if_due), and the second of the day it was in.
    int asks_left_ = 0;
    std::uint32_t ticks_ = 0;
    std::chrono::steady_clock::time_point now_{};
    std::time_t day_second_at_ = -1;
    std::uint64_t day_second_ = 0;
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
    g_stop_asked = 0;
    install_signals();  // before ncurses, so that it leaves these signals to us
    // The size comes from the terminal itself: LINES and COLUMNS exported by a shell go stale.
    use_env(FALSE);
    use_tioctl(TRUE);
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

bool capability_present(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

// Looked up apart from newterm, which leaves memory behind when it fails and would already
// have written to the terminal.
bool terminal_can_serve(const char* term, std::string& error) {
    int found = 0;
    if (setupterm(term, STDOUT_FILENO, &found) != OK) {
        error = std::string("the terminal type \"") + term + "\" (TERM) is not known here";
        return false;
    }
    bool addressable = capability_present(tigetstr("cup"));
    del_curterm(cur_term);
    if (!addressable) error = std::string("the terminal \"") + term + "\" (TERM) cannot move the cursor";
    return addressable;
}

// The terminal's own clear (home and erase), put out directly: after endwin() curses writes nothing.
void clear_real_terminal() {
    const char* clear = tigetstr("clear");
    if (capability_present(clear)) putp(clear);
}

std::vector<KeyBinding> terminal_key_bindings() {
    std::vector<KeyBinding> bindings;
    for (const std::string& name : key_capability_names()) {
        const char* seq = tigetstr(name.c_str());
        if (!capability_present(seq) || *seq == '\0') continue;
        if (auto key = pc_key_for_capability(name)) bindings.push_back(KeyBinding{seq, *key});
    }
    return bindings;
}

bool has_alternate_screen() {
    const char* smcup = tigetstr("smcup");
    return capability_present(smcup) && *smcup != '\0';
}

// A capability's string as tputs sends it (its padding applied), caught in a string.
std::string* g_caught = nullptr;
int catch_byte(int c) {
    g_caught->push_back(static_cast<char>(c));
    return c;
}
std::string ready(const char* s) {
    std::string out;
    if (!capability_present(s)) return out;
    g_caught = &out;
    tputs(s, 1, catch_byte);
    g_caught = nullptr;
    return out;
}
std::string ready(const char* name, int a, int b = 0) {
    const char* s = tigetstr(name);
    return capability_present(s) ? ready(tiparm(s, a, b)) : std::string();
}
std::string capability(const char* name) { return ready(tigetstr(name)); }

bool flag(const char* name) { return tigetflag(name) > 0; }

// The colours the screen uses: 16, 8 (bright foregrounds as bold) or none.
int colours_to_use(bool ansi, bool pc_order) {
    if (!has_colors() || (!ansi && !pc_order)) return 0;
    const int colors = tigetnum("colors"), pairs = tigetnum("pairs");
    if (colors >= 16 && pairs >= 128) return 16;
    if (colors >= 8 && pairs >= 64) return 8;
    return 0;
}

TerminalStrings terminal_strings() {
    TerminalStrings t;
    const bool ansi = capability_present(tigetstr("setaf")) && capability_present(tigetstr("setab"));
    const bool pc_order = capability_present(tigetstr("setf")) && capability_present(tigetstr("setb"));
    t.colours = colours_to_use(ansi, pc_order);
    // The older setf/setb number the colours as the PC does: red and blue swapped back.
    auto numbered = [&](int c) { return ansi ? c : (c & 10) | ((c & 1) << 2) | ((c & 4) >> 2); };
    for (int c = 0; c < t.colours; ++c)
        t.foreground[static_cast<std::size_t>(c)] = ready(ansi ? "setaf" : "setf", numbered(c));
    if (t.colours)
        for (int c = 0; c < 8; ++c)
            t.background[static_cast<std::size_t>(c)] = ready(ansi ? "setab" : "setb", numbered(c));
    const std::string reset = capability("sgr0");
    t.bold = capability("bold");
    t.blink = capability("blink");
    t.reverse = capability("rev");
    // A set of modes from a reset: sgr0 and each mode, or the description's sgr, which sets
    // them all at once (and is often shorter).
    const char* sgr = tigetstr("sgr");
    for (int m = 0; m < 8; ++m) {
        const int bold = m & 1, blink = (m >> 1) & 1, reverse = (m >> 2) & 1;
        const std::string by_parts =
            reset.empty() ? std::string()
                          : reset + (bold ? t.bold : "") + (blink ? t.blink : "") + (reverse ? t.reverse : "");
        const std::string at_once =
            capability_present(sgr) ? ready(tiparm(sgr, 0, 0, reverse, blink, 0, bold, 0, 0, 0)) : std::string();
        const bool shorter = !at_once.empty() && (by_parts.empty() || at_once.size() < by_parts.size());
        t.modes[static_cast<std::size_t>(m)] = shorter ? at_once : by_parts;
    }
    t.normal = reset + (t.colours ? capability("op") : std::string());
    t.clear = capability("clear");
    // Cursor and attribute strings as tputs sends them, each worked out once; the cursor's
    // addresses as they are first needed.
    t.cursor_hidden = capability("civis");
    t.cursor_shown = capability("cnorm");
    t.last_cell_scrolls = flag("am") && !flag("xenl");
    t.margins_off = capability("rmam");
    t.margins_on = capability("smam");
    if (t.margins_off.empty() || t.margins_on.empty()) t.margins_off.clear(), t.margins_on.clear();
    t.insert_one = capability("ich1");
    if (t.insert_one.empty()) t.insert_one = ready("ich", 1);
    t.moves_in_modes = flag("msgr");
    t.erases_in_colour = flag("bce");
    const char* cup = tigetstr("cup");
    t.move_to = [cup](int row, int col) { return ready(tiparm(cup, row, col)); };
    const char* hpa = tigetstr("hpa");
    if (capability_present(hpa)) t.column_to = [hpa](int col) { return ready(tiparm(hpa, col)); };
    return t;
}

}  // namespace
