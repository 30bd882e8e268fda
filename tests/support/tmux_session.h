// A tmux server of its own (own socket, no user configuration) with one detached pane running
// /bin/sh, for end-to-end tests of what only a real terminal shows. Waiting for the screen is a
// bounded polling loop over capture-pane, never a fixed sleep.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/screen_dump.h"

class TmuxSession {
public:
    // True when a tmux client can be run.
    static bool available();

    // A pane of cols x rows (no status line) running sh with the prompt "e2e$ ", TERM set to
    // `term` and a UTF-8 locale. started() tells whether the server came up.
    explicit TmuxSession(std::string term = "tmux-256color", int cols = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }

    // Keys by tmux's names ("F1", "C-NPage", "M-x", "Enter", ...), each sent on its own.
    void send_keys(std::initializer_list<std::string_view> keys);
    void send_key(std::string_view key) { send_keys({key}); }
    // A command line typed literally, then Enter.
    void run(std::string_view line);
    // Bytes as one paste into the pane, exactly as they are (no line ends changed).
    void paste(std::string_view bytes);

    std::string screen();               // the pane's text, one line per row
    std::string screen_with_escapes();  // the same with the SGR sequences of the attributes
    std::vector<std::string> rows(bool escapes = false);
    // display-message -p: a tmux format about the pane, e.g. "#{alternate_on}".
    std::string format(std::string_view fmt);
    void resize(int cols, int rows);

    // Polls the pane until `text` appears (or `done` holds) or `timeout_ms` have passed.
    bool wait_for(std::string_view text, int timeout_ms = 10000);
    bool wait_until(const std::function<bool(const std::string& screen)>& done, int timeout_ms = 10000);

private:
    std::string tmux(std::vector<std::string> args, int* status = nullptr);
    std::string socket_;
    bool started_ = false;
    mrl::test::ScreenOnFailure show_screen_{[this] { return mrl::test::screen_dump(rows()); }};
};

// Runs argv (no shell) and returns its standard output; `status` gets the exit status, or -1
// when it could not start.
std::string run_command(const std::vector<std::string>& argv, int* status);

// The row (0-15) of marlet's list window that holds the highlight bar: the one list row whose
// opening attributes differ from those of the other fifteen; -1 when there is no such row.
int list_bar_row(TmuxSession& t);
