/*
 * Drives a private tmux server by running the tmux client once for each action. Every session
 * method goes through tmux(), which adds the socket and configuration options and hands the
 * arguments to run_command. Screen checks capture the pane again on each poll, and list_bar_row
 * reads the highlight from the captured attributes.
 */
#include "support/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

std::string run_command(const std::vector<std::string>& argv, int* status) {
    // Set first, so that a failed pipe or spawn, or a child ended by a signal, leaves -1.
    if (status) *status = -1;
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    // The actions run in order in the child: once standard output is a copy of the write end, both
    // pipe descriptors can go.
    posix_spawn_file_actions_addclose(&fa, out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its write end, or the read loop below would never see the end of the
    // output.
    close(out[1]);
    std::string text;
    if (rc == 0) {
        char buf[4096];
        // Reads to the end before waiting: a child with more output than the pipe holds would
        // block, and waitpid with it.
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
        int ws = 0;
        if (waitpid(pid, &ws, 0) == pid && status) *status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    }
    close(out[0]);
    return text;
}

bool TmuxSession::available() {
    int status = -1;
    run_command({"tmux", "-V"}, &status);
    return status == 0;
}

TmuxSession::TmuxSession(std::string term, int cols, int rows) {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter the sessions within one.
    socket_ = "marlet-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    std::string shell = "exec env PS1='e2e$ ' TERM='" + term + "' LC_ALL=C.UTF-8 ENV= /bin/sh";
    int status = -1;
    // The ";" argument separates two tmux commands, so one client call both starts the session and
    // turns the status line off.
    tmux({"new-session", "-d", "-s", "e2e", "-x", std::to_string(cols), "-y", std::to_string(rows), shell, ";",
          "set-option", "-g", "status", "off"},
         &status);
    // Waiting for the prompt means keys sent after started() is true reach a running shell.
    started_ = status == 0 && wait_for("e2e$");
}

TmuxSession::~TmuxSession() { tmux({"kill-server"}); }

std::string TmuxSession::tmux(std::vector<std::string> args, int* status) {
    args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
    return run_command(args, status);
}

void TmuxSession::send_keys(std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys) tmux({"send-keys", "-t", "e2e", std::string(k)});
}

void TmuxSession::run(std::string_view line) {
    // With -l the text is typed as it stands, so a line reading "Enter" is not taken for the key.
    tmux({"send-keys", "-t", "e2e", "-l", std::string(line)});
    tmux({"send-keys", "-t", "e2e", "Enter"});
}

// Goes through a file, as a command argument could not carry NUL bytes. The directory lives until
// the function returns, after load-buffer has run.
void TmuxSession::paste(std::string_view bytes) {
    const mrl::test::TempDir dir("marlet-paste");
    const std::string name = dir / "bytes";
    int fd = dir.path().empty() ? -1 : open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return;
    // write may take only part of the bytes, so the loop carries on from where it stopped.
    for (std::size_t at = 0; at < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    close(fd);
    tmux({"load-buffer", "-b", "e2e-paste", name});
    // -r keeps line feeds, which tmux would otherwise replace with carriage returns; -d deletes
    // the buffer once pasted.
    tmux({"paste-buffer", "-d", "-r", "-b", "e2e-paste", "-t", "e2e"});
}

std::string TmuxSession::screen() { return tmux({"capture-pane", "-p", "-t", "e2e"}); }

std::string TmuxSession::screen_with_escapes() { return tmux({"capture-pane", "-p", "-e", "-t", "e2e"}); }

std::vector<std::string> TmuxSession::rows(bool escapes) {
    std::vector<std::string> out;
    std::istringstream in(escapes ? screen_with_escapes() : screen());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string TmuxSession::format(std::string_view fmt) {
    std::string s = tmux({"display-message", "-p", "-t", "e2e", std::string(fmt)});
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

void TmuxSession::resize(int cols, int rows) {
    tmux({"resize-window", "-t", "e2e", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

bool TmuxSession::wait_for(std::string_view text, int timeout_ms) {
    return wait_until([text](const std::string& s) { return s.find(text) != std::string::npos; }, timeout_ms);
}

bool TmuxSession::wait_until(const std::function<bool(const std::string&)>& done, int timeout_ms) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Checked before the clock, so the pane is looked at once even with a timeout of 0.
        if (done(screen())) return true;
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // poll the pane, not a timing
    }
}

namespace {
// The attribute sequences that open a row's inside, right after its left border.
std::string opening_sgr(const std::string& row) {
    const std::string border = "\u2551";  // the double vertical line of the list window
    std::size_t at = row.find(border);
    if (at == std::string::npos) return "";
    at += border.size();
    std::string sgr;
    // Collects sequences that follow one another directly: a border, ESC[0m, ESC[7m and then text
    // gives ESC[0mESC[7m. The first other character ends it.
    while (row.compare(at, 2, "\033[") == 0) {
        std::size_t end = row.find('m', at);
        if (end == std::string::npos) break;
        sgr += row.substr(at, end + 1 - at);
        at = end + 1;
    }
    return sgr;
}
}  // namespace

int list_bar_row(TmuxSession& t) {
    std::vector<std::string> rows = t.rows(true);
    // Row 0 is skipped and rows 1 to 16 are the list, so 17 rows are needed.
    if (rows.size() < 17) return -1;
    std::vector<std::string> sgr;
    for (int r = 1; r <= 16; ++r) sgr.push_back(opening_sgr(rows[r]));
    int bar = -1;
    for (int r = 0; r < 16; ++r) {
        int same = 0;
        for (int k = 0; k < 16; ++k) same += sgr[k] == sgr[r];
        // Each row matches itself, so 1 means unique. With a bar on one row, that row counts 1 and
        // the other fifteen 15 each; with no bar all count 16.
        if (same == 1) {
            // Two unique rows leave no telling which is the bar.
            if (bar >= 0) return -1;
            bar = r;
        }
    }
    return bar;
}
