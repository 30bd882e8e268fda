// The real program in a real terminal: marlet in tmux, driven through a tmux control-mode
// client, so that keys go in and the pane's output comes back as it happens, with no process
// started per key. A key's figure runs from the moment its send-keys command is written to the
// moment the last byte of the screen it causes reaches tmux (the pane then stays quiet); the
// CPU figure is the program's own (its scheduler statistics) over the same stretch. Every
// screen is captured and checked before its figure counts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_set.h"
#include "bench_support.h"
#include "support/screen_dump.h"

extern char** environ;

namespace bench {

namespace {

// A tmux server of its own, driven by one control-mode client.
class Tmux {
public:
    Tmux(const std::string& socket, const std::string& first_command) : socket_(socket) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) fail("pipe");
        std::vector<std::string> argv = {"tmux", "-f", "/dev/null", "-L", socket, "-C", "new-session",
                                         "-x", "80", "-y", "25", first_command};
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        if (posix_spawnp(&pid_, "tmux", &fa, nullptr, args.data(), environ) != 0) fail("cannot start tmux");
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
        command("refresh-client -C 80x25");
        command("set -g status off");
    }
    ~Tmux() {
        // The client ends when its input does; the server with kill-server. A client still
        // there after that is ended, so the benchmark never waits on it.
        ::close(to_);
        Run r = run_process({"tmux", "-L", socket_, "kill-server"});
        (void)r;
        int status;
        for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(10000);
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, &status, 0);
        }
        ::close(from_);
    }

    // Sends a command and returns its reply lines.
    std::vector<std::string> command(const std::string& cmd) {
        const std::string line = cmd + "\n";
        if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) fail("tmux went away");
        std::vector<std::string> reply;
        bool in_reply = false;
        for (;;) {
            std::string l;
            if (!read_line(l, now() + 20)) fail("tmux did not answer " + cmd);
            if (l.rfind("%begin", 0) == 0) {
                // "%begin TIME NUMBER FLAGS": flags 0 marks a reply to no command of ours (the
                // session's own start).
                in_reply = l.size() < 2 || l.substr(l.size() - 2) != " 0";
                reply.clear();
            } else if (in_reply && (l.rfind("%end", 0) == 0 || l.rfind("%error", 0) == 0)) {
                if (l.rfind("%error", 0) == 0) fail("tmux refused " + cmd + ": " + (reply.empty() ? "" : reply[0]));
                return reply;
            } else if (in_reply) {
                reply.push_back(l);
            }
        }
    }

    // Waits until pane `pane` has been quiet for `quiet` seconds; the time its last output came
    // (since the mark), or 0 when it sent nothing.
    double settle(double quiet, double longest = 30) {
        const double give_up = now() + longest;
        for (;;) {
            const double base = last_output_ > 0 ? last_output_ : mark_;
            const double until = std::min(base + quiet, give_up);
            std::string l;
            if (!read_line(l, until)) {
                if (now() >= give_up) fail("the program in tmux did not settle");
                if (now() >= base + quiet) return last_output_;
            }
        }
    }

    // From now on, output of `pane` ("*": of any pane) is what settle() waits for.
    void mark(const std::string& pane) {
        pane_ = pane;
        last_output_ = 0;
        mark_ = now();
    }

    std::vector<std::string> capture(const std::string& pane) {
        std::vector<std::string> rows = command("capture-pane -p -t " + pane);
        rows.resize(25);
        return rows;
    }

private:
    bool read_line(std::string& line, double deadline) {
        for (;;) {
            const std::size_t nl = buf_.find('\n');
            if (nl != std::string::npos) {
                line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                note(line);
                return true;
            }
            const double left = deadline - now();
            if (left <= 0) return false;
            pollfd p{from_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
            char chunk[65536];
            const ssize_t n = ::read(from_, chunk, sizeof chunk);
            if (n <= 0) fail("tmux ended");
            const double at = now();
            // Output notes in this chunk arrived now.
            buf_.append(chunk, static_cast<std::size_t>(n));
            arrived_ = at;
        }
    }
    void note(const std::string& line) {
        if (line.rfind("%output ", 0) != 0 || pane_.empty()) return;
        if (pane_ == "*" || line.rfind("%output " + pane_ + " ", 0) == 0) last_output_ = arrived_;
    }

    std::string socket_;
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string buf_;
    std::string pane_;
    double arrived_ = 0, last_output_ = 0, mark_ = 0;
};

constexpr double QUIET = 0.08;  // a screen is drawn when its pane has said nothing for this long

std::string trim_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
bool any_row_holds(const std::vector<std::string>& rows, const std::string& text) {
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
}
// The pane's rows after a failure's message, numbered as the tests show a screen.
std::string dump(const std::vector<std::string>& rows) { return "\n" + mrl::test::screen_dump(rows); }

// The inside of a results window row (between its double bars), blank when it holds no hit.
std::string inside(const std::string& row) {
    const std::string bar = "\u2551";
    const std::size_t a = row.find(bar), b = row.rfind(bar);
    if (a == std::string::npos || b == a) return "";
    std::string s = row.substr(a + bar.size(), b - a - bar.size());
    return s.find_first_not_of(' ') == std::string::npos ? "" : s;
}

struct Sample {
    double wall = 0, cpu = 0;
};

class Program {
public:
    Program(Tmux& t, const std::string& pane, int pid) : t_(t), pane_(pane), pid_(pid) {}

    // Keys sent and the screen left to settle, not timed.
    void keys(const std::string& args) {
        t_.mark(pane_);
        t_.command("send-keys -t " + pane_ + " " + args);
        t_.settle(QUIET);
    }
    // One key timed to the screen it draws.
    Sample timed(const std::string& args) {
        const double cpu0 = process_cpu(pid_);
        t_.mark(pane_);
        const double t0 = now();
        t_.command("send-keys -t " + pane_ + " " + args);
        const double drawn = t_.settle(QUIET);
        if (drawn == 0) fail("no screen came after " + args);
        return Sample{drawn - t0, process_cpu(pid_) - cpu0};
    }
    std::vector<std::string> screen() { return t_.capture(pane_); }

private:
    Tmux& t_;
    std::string pane_;
    int pid_;
};

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Row {
    std::string name;
    long hits = -1;
    Figures wall, cpu, ref_wall, ref_cpu;
    std::string ref_name;
    double limit = 0;  // seconds
};

void print_row(const Row& r, const std::string& label) {
    const double ms = 1e3;
    char limit[32];
    if (r.limit < 1e-4)
        std::snprintf(limit, sizeof limit, "%.1f us", r.limit * 1e6);
    else
        std::snprintf(limit, sizeof limit, "%.3f ms", r.limit * ms);
    std::printf("| %-18s | %-13s | %5s | %-24s | %-24s | %-18s | %-24s | %-24s | %9s |\n", r.name.c_str(),
                label.c_str(), r.hits >= 0 ? std::to_string(r.hits).c_str() : "-", (r.wall.text(ms) + " ms").c_str(),
                (r.cpu.text(ms) + " ms").c_str(), r.ref_name.c_str(),
                r.ref_wall.v.empty() ? "-" : (r.ref_wall.text(ms) + " ms").c_str(),
                r.ref_cpu.v.empty() ? "-" : (r.ref_cpu.text(ms) + " ms").c_str(), limit);
    std::fflush(stdout);
}

}  // namespace

int terminal_table(const SetUnderTest& set, const std::string& terminal_dir, const std::string& marlet,
                   const std::string& min_screen, int runs) {
    const std::string path_env = "PATH=" + terminal_dir + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    const std::string start_marlet = "exec env " + quoted(path_env) + " " + quoted(marlet);
    const std::string socket = "marlet-bench-" + std::to_string(::getpid());
    Tmux t(socket, start_marlet);

    // The read rate of this run.
    const ReadFigures reads = read_both(set.index, set.nodelist, runs);
    const Figures& read_index = reads.index;
    const Figures& read_nodelist = reads.nodelist;
    const double rate = static_cast<double>(set.nodelist_bytes) / read_nodelist.median();

    // The long-lived program: past its about box, at the top of the list.
    const std::vector<std::string> ids = t.command("display -p -t %0 '#{pane_id} #{pane_pid}'");
    if (ids.empty()) fail("no pane");
    const std::string pane = ids[0].substr(0, ids[0].find(' '));
    const int pid = std::atoi(ids[0].c_str() + ids[0].find(' ') + 1);
    Program p(t, pane, pid);
    t.mark(pane);
    t.settle(0.3);
    p.keys("Escape");
    const std::vector<std::string> top = p.screen();
    if (trim_right(top[1]) == "" || any_row_holds(top, "Marlet Nodelist Browser"))
        fail("the main screen did not come:" + dump(top));
    const std::string first_row = trim_right(top[1]);

    auto grep_ref = [&](Row& row, const Query& q, const std::string& file) {
        row.ref_name = q.grep_fold ? "grep -c -a -i -F" : "grep -c -a -F";
        const long expected = lines_holding(file_bytes(file), q.grep_pattern, q.grep_fold);
        std::vector<std::string> argv = {"grep", "-c", "-a"};
        if (q.grep_fold) argv.push_back("-i");
        argv.insert(argv.end(), {"-F", "-e", q.grep_pattern, file});
        return [&row, argv, expected] {
            Run r = run_process(argv, {"LC_ALL=C"});
            if (std::atol(r.out.c_str()) != expected)
                fail("grep counted " + r.out + " lines, not " + std::to_string(expected));
            row.ref_wall.add(r.wall);
            row.ref_cpu.add(r.cpu);
        };
    };

    // A search: its key and text typed, then Enter timed to the first pause, and each key
    // after a pause timed to the next one, until every hit was shown; the figure is their sum.
    auto search = [&](const char* name, const char* key, const Query& q, bool index_scan, const std::string& file) {
        Row row;
        row.name = name;
        row.hits = q.hits;
        row.limit = static_cast<double>(index_scan ? set.index_bytes : set.nodelist_bytes) /
                    (index_scan ? static_cast<double>(set.index_bytes) / read_index.median() : rate);
        auto reference = grep_ref(row, q, file);
        const long per_screen = index_scan ? 16 : 15;
        // A full last screen pauses once more, over an empty window, when the scan has ended.
        const long pauses = q.hits == 0 ? 0 : (q.hits + per_screen - 1) / per_screen + (q.hits % per_screen == 0 ? 1 : 0);
        for (int i = 0; i < runs; ++i) {
            p.keys(key);
            p.keys("-l -- " + quoted(q.typed));
            Sample total;
            long shown = 0;
            for (long k = 0; k < pauses; ++k) {
                const Sample s = p.timed(k == 0 ? "Enter" : "Enter");
                total.wall += s.wall;
                total.cpu += s.cpu;
                const auto rows = p.screen();
                if (!any_row_holds(rows, "Press any key to continue"))
                    fail(std::string(name) + ": no pause after the hits:" + dump(rows));
                for (int r = 1; r <= 16; ++r) {
                    const std::string hit = inside(rows[static_cast<std::size_t>(r)]);
                    if (hit.empty()) continue;
                    ++shown;
                    const std::string want = index_scan && q.typed.find('/') != std::string::npos
                                                 ? ":" + q.typed + "."
                                                 : q.typed.substr(0, q.typed.find(' '));
                    const bool ok = q.grep_fold || !index_scan ? upper(hit).find(upper(want)) != std::string::npos
                                                               : hit.find(want) != std::string::npos;
                    if (!ok) fail(std::string(name) + ": a row without \"" + want + "\":" + dump(rows));
                }
            }
            if (q.hits == 0) {
                const Sample s = p.timed("Enter");
                total.wall += s.wall;
                total.cpu += s.cpu;
                const auto rows = p.screen();
                if (!any_row_holds(rows, "not found")) fail(std::string(name) + ": no \"not found\":" + dump(rows));
                p.keys("Escape");
            }
            if (shown != q.hits)
                fail(std::string(name) + ": " + std::to_string(shown) + " rows shown, not " + std::to_string(q.hits));
            row.wall.add(total.wall);
            row.cpu.add(total.cpu);
            if (q.hits > 0) p.keys("Enter");  // the last pause ends the search, at the first node found
            p.keys("DC");     // Del: the nodes found forgotten, so that the next run finds them anew
            p.keys("Home");
            const auto back = p.screen();
            if (trim_right(back[1]) != first_row) fail(std::string(name) + ": the list did not come back:" + dump(back));
            reference();
        }
        print_row(row, set.label);
    };
    std::string version = run_process({"tmux", "-V"}).out;
    if (!version.empty() && version.back() == '\n') version.pop_back();
    std::printf("|   the program in %s (TERM=tmux-256color), %d runs each; queries as above\n", version.c_str(), runs);
    search("F7 sysop", "F7", set.f7, true, set.index);
    search("F3 address", "F3", set.f3, true, set.index);
    search("F6 board", "F6", set.f6, false, set.nodelist);
    search("F5 phone", "F5", set.f5, false, set.nodelist);
    search("F6 \"9600\"", "F6", set.f6_common, false, set.nodelist);
    search("F5 \"9600\"", "F5", set.f5_common, false, set.nodelist);

    {
        Row row;
        row.name = "one PgDn";
        row.ref_name = "-";
        row.limit = (1061.0 + 16 * 90.0) / rate;
        for (int i = 0; i < runs; ++i) {
            const Sample s = p.timed("PgDn");
            const auto rows = p.screen();
            for (int r = 0; r < 16; ++r)
                if (trim_right(rows[static_cast<std::size_t>(r + 1)]) != set.rows_after_pgdn[static_cast<std::size_t>(r)])
                    fail("PgDn drew a row that is not the next window's:\n  want |" +
                         set.rows_after_pgdn[static_cast<std::size_t>(r)] + dump(rows));
            row.wall.add(s.wall);
            row.cpu.add(s.cpu);
            p.keys("PgUp");
            if (trim_right(p.screen()[1]) != first_row) fail("PgUp did not go back to the top");
        }
        print_row(row, set.label);
    }

    // Start-up to the first full screen, beside the smallest ncursesw program started the same
    // way: a new tmux window running it, timed from the command to the screen drawn.
    {
        Row row;
        row.name = "start-up";
        row.ref_name = "min. ncurses prog.";
        row.limit = (9752.0 + 2 * 1061 + 16 * 90) / rate;
        auto start = [&](const std::string& command, auto&& check, Figures& wall, Figures& cpu) {
            t.mark("*");  // the new pane's output may come before its name does; the others are quiet
            const double t0 = now();
            const auto reply = t.command("new-window -P -F '#{pane_id} #{pane_pid}' " + quoted(command));
            if (reply.empty()) fail("no new window");
            const std::string id = reply[0].substr(0, reply[0].find(' '));
            const int child = std::atoi(reply[0].c_str() + reply[0].find(' ') + 1);
            const double drawn = t.settle(0.25);
            if (drawn == 0) fail("nothing drawn by " + command);
            const auto rows = t.capture(id);
            check(rows);
            wall.add(drawn - t0);
            cpu.add(process_cpu(child));
            t.command("kill-window -t " + id);
        };
        for (int i = 0; i < runs; ++i) {
            start(start_marlet,
                  [&](const std::vector<std::string>& rows) {
                      if (!any_row_holds(rows, "Marlet Nodelist Browser") || !any_row_holds(rows, "f10 - Exit"))
                          fail("start-up drew no full screen:" + dump(rows));
                  },
                  row.wall, row.cpu);
            start("exec " + quoted(min_screen),
                  [&](const std::vector<std::string>& rows) {
                      if (rows[0].find("minimal screen, row 00") == std::string::npos ||
                          rows[24].find("minimal screen, row 24") == std::string::npos)
                          fail("the minimal program drew no full screen:" + dump(rows));
                  },
                  row.ref_wall, row.ref_cpu);
        }
        print_row(row, set.label);
    }
    return 0;
}

}  // namespace bench
