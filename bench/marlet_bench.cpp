// Benchmarks of one browsable set, each marlet figure paired in the same run with its reference.
//
//   marlet_bench SETDIR LABEL [RUNS [ONLY]]  table rows: scenario | nodes | marlet | reference |
//                                            ratio; ONLY keeps the scenarios whose name holds it
//   marlet_bench --session SETDIR      a scripted session; prints its peak resident memory (KiB)
//
// Marlet and its reference run alternately, RUNS times each (default 9), and the medians are
// compared, so that a busy machine slows both alike. Scans and redraws run in-process on the
// program's own code with the scripted console; references run as processes (cat, grep) or,
// for the redraw, as the same number of stdio line reads.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <vector>

#include "browser/list_view.h"
#include "browser/navigation.h"
#include "loop/main_screen.h"
#include "nodelist/index_page.h"
#include "nodelist/node_text.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "platform/scripted_console.h"
#include "search/address_search.h"
#include "search/sysop_search.h"
#include "search/text_search.h"
#include "startup/startup.h"
#include "tables/state.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_of(const std::function<void()>& f) {
    auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a command (no shell) with its standard output to `out`; returns the exit status. GNU grep
// stops at the first match when its output is /dev/null, so grep's output goes to a file; and
// its patterns go after -e, since a phone part such as -3896 would be read as an option.
int run_quiet(const std::vector<std::string>& argv, const char* out = "/dev/null") {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string nodelist_file(const std::string& set_dir) {
    for (const auto& name : find_files_matching(set_dir + "/NODELIST.*")) {
        const char* dot = std::strrchr(name.c_str(), '.');
        if (dot && std::atol(dot + 1) != 0) return set_dir + "/" + name;
    }
    return "";
}

// The program with its files open and the main screen drawn, as after start-up.
struct Session {
    ScriptedConsole con;
    bool ok = false;

    explicit Session(const std::string& set_dir) {
        std::string path = set_dir + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
        setenv("PATH", path.c_str(), 1);
        set_console(&con);
        videoinit();
        mrl::reset_state();
        con.key(keys::Enter);  // closes an error box, should start-up fail
        ok = mrl::find_files() == 1;
        if (!ok) return;
        mrl::opening(mrl::version, mrl::banner, mrl::qm_colors);
        mrl::get_buffer(1);
        mrl::display_buffer(0);
        mrl::line_count = mrl::set_cursor_start(mrl::qm_colors);
    }
    ~Session() {
        mrl::reset_state();
        videoinit();
        set_console(nullptr);
    }
    // Keys for the searches' pauses.
    void pause_keys(int n = 20000) {
        for (int i = 0; i < n; ++i) con.key(keys::Enter);
    }
};

struct Queries {
    std::string sysop_typed;  // F7 text
    std::string sysop_field;  // the same name as the nodelist spells it, for grep
    std::string address;      // F3 text net/node
    std::string board;        // F6 text
    std::string board_field;  // as the nodelist spells it
    std::string phone;        // F5 text
    int f7_hits = 0, f3_hits = 0, f6_hits = 0, f5_hits = 0;
};

std::string field_of(std::uint32_t node_ref, int n) {
    char text[mrl::NODE_TEXT_SIZE] = {};
    mrl::get_node(node_ref, text);
    std::string raw = text;
    char* fields[8];
    int count = mrl::split_node_record(text, fields, 8);
    (void)raw;
    return n <= count && n <= 8 ? fields[n - 1] : "";
}

std::string raw_field_of(std::uint32_t node_ref, int n) {
    // The field as stored in the nodelist (underscores kept), for the grep references.
    char text[mrl::NODE_TEXT_SIZE] = {};
    mrl::get_node(node_ref, text);
    std::string s = text;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t comma = s.find(',', start);
        std::string part = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) parts.push_back(part);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return n <= static_cast<int>(parts.size()) ? parts[n - 1] : "";
}

// Picks queries with as few hits as possible among a few candidates from the middle of the index.
Queries choose_queries(Session& s) {
    Queries q;
    q.f7_hits = q.f3_hits = q.f6_hits = q.f5_hits = 1 << 30;
    std::vector<std::uint32_t> refs(200), pages(200);
    std::uint32_t middle = std::max<std::uint32_t>(1, mrl::MAX_PAGE / 2);
    for (int candidate = 0; candidate < 12; ++candidate) {
        std::uint32_t page = std::min(mrl::MAX_PAGE, middle + static_cast<std::uint32_t>(candidate));
        mrl::get_buffer(std::max<std::uint32_t>(page, 1));
        mrl::index_entry e = mrl::entry_at(7 + candidate % 16);
        if (e.node_ref >= mrl::ADDED_BASE) continue;
        std::string sysop = field_of(e.node_ref, 3);
        std::string sysop_raw = raw_field_of(e.node_ref, 3);
        std::string board = field_of(e.node_ref, 1);
        std::string board_raw = raw_field_of(e.node_ref, 1);
        std::string phone = field_of(e.node_ref, 4);
        char addr[32];
        std::snprintf(addr, sizeof addr, "%u/%u", e.net, e.node);

        auto hits_of = [&](auto&& search) {
            s.pause_keys();
            std::fill(refs.begin(), refs.end(), 0);
            std::fill(pages.begin(), pages.end(), 0);
            return search();
        };
        if (sysop.find(' ') != std::string::npos) {
            std::string t = sysop;
            int h = hits_of([&] { return mrl::search_user(t.data(), refs.data(), pages.data(), 0, mrl::qm_colors) + 1; });
            if (h >= 1 && h < q.f7_hits) q.f7_hits = h, q.sysop_typed = sysop, q.sysop_field = sysop_raw;
        }
        {
            std::string t = addr;
            int h = hits_of([&] { return mrl::search_node(t.data(), refs.data(), pages.data(), 0, mrl::qm_colors) + 1; });
            if (h >= 1 && h < q.f3_hits) q.f3_hits = h, q.address = addr;
        }
        if (!board.empty()) {
            int h = hits_of([&] { return static_cast<int>(mrl::search_board(board.c_str(), mrl::qm_colors)); });
            if (h >= 1 && h < q.f6_hits) q.f6_hits = h, q.board = board, q.board_field = board_raw;
        }
        if (phone.size() >= 5 && phone.find("Unpublished") == std::string::npos) {
            std::string part = phone.substr(phone.size() - 5);
            int h = hits_of([&] { return static_cast<int>(mrl::search_tele(part.c_str(), mrl::qm_colors)); });
            if (h >= 1 && h < q.f5_hits) q.f5_hits = h, q.phone = part;
        }
        if (q.f7_hits == 1 && q.f3_hits == 1 && q.f6_hits == 1 && q.f5_hits <= 3) break;
    }
    return q;
}

void row(const char* scenario, const std::string& label, double marlet, double reference, const char* unit) {
    double scale = std::strcmp(unit, "us") == 0 ? 1e6 : 1e3;
    std::printf("| %-34s | %-12s | %10.3f %-2s | %10.3f %-2s | %5.2f |\n", scenario, label.c_str(), marlet * scale, unit,
                reference * scale, unit, reference > 0 ? marlet / reference : 0.0);
    std::fflush(stdout);
}

int bench_set(const std::string& set_dir, const std::string& label, int runs, const std::string& only) {
    std::string nodelist = nodelist_file(set_dir);
    std::string index = set_dir + "/USERLIST.QMX";
    if (nodelist.empty()) {
        std::fprintf(stderr, "marlet_bench: no nodelist in %s\n", set_dir.c_str());
        return 1;
    }
    std::vector<double> a, b;
    auto pair = [&](const char* name, const std::function<double()>& m, const std::function<double()>& r,
                    const char* unit = "ms") {
        if (!only.empty() && std::strstr(name, only.c_str()) == nullptr) return;
        a.clear(), b.clear();
        m(), r();  // warm the page cache and the code
        for (int i = 0; i < runs; ++i) a.push_back(m()), b.push_back(r());
        row(name, label, median(a), median(b), unit);
    };

    // Start-up to the first full screen: the whole program in-process, ended at its first key
    // wait after the about box.
    pair(
        "start-up to first screen",
        [&] {
            return seconds_of([&] {
                ScriptedConsole con;
                con.key(keys::Enter);
                set_console(&con);
                videoinit();
                mrl::reset_state();
                try {
                    mrl::marlet_main();
                } catch (const ScriptEnded&) {
                } catch (const ProgramEnded&) {
                }
                mrl::reset_state();
                set_console(nullptr);
            });
        },
        [&] { return seconds_of([&] { run_quiet({"cat", index, nodelist}); }); });

    Session s(set_dir);
    if (!s.ok) {
        std::fprintf(stderr, "marlet_bench: %s does not start\n", set_dir.c_str());
        return 1;
    }
    const int keys_per_run = 200;
    std::vector<long> offsets;
    {
        // The reference for a redraw: 16 stdio line reads at node positions.
        mrl::get_buffer(1);
        for (int slot = 0; slot < 16; ++slot) offsets.push_back(static_cast<long>(mrl::slot_node_ref(slot)));
    }
    auto stdio_reads = [&] {
        std::FILE* f = std::fopen(nodelist.c_str(), "r");
        char line[100];
        double t = seconds_of([&] {
            for (int k = 0; k < keys_per_run; ++k)
                for (long off : offsets) std::fseek(f, off, SEEK_SET), std::fgets(line, sizeof line, f);
        });
        std::fclose(f);
        return t / keys_per_run;
    };
    pair(
        "PgDn redraw (per key)",
        [&] { return seconds_of([&] { for (int k = 0; k < keys_per_run; ++k) mrl::up_page(mrl::qm_colors); }) / keys_per_run; },
        stdio_reads, "us");
    pair(
        "End / Home (per key)",
        [&] {
            return seconds_of([&] {
                for (int k = 0; k < keys_per_run / 2; ++k) mrl::do_end(mrl::qm_colors), mrl::do_home(mrl::qm_colors);
            }) / keys_per_run;
        },
        stdio_reads, "us");

    Queries q = choose_queries(s);
    std::printf("|   queries: F7 \"%s\" (%d hit), F3 %s (%d), F6 \"%s\" (%d), F5 \"%s\" (%d)\n", q.sysop_typed.c_str(),
                q.f7_hits, q.address.c_str(), q.f3_hits, q.board.c_str(), q.f6_hits, q.phone.c_str(), q.f5_hits);
    std::vector<std::uint32_t> refs(200), pages(200);
    auto scan = [&](const std::function<void()>& search) {
        s.pause_keys();
        return seconds_of(search);
    };
    std::string grep_out = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/marlet-bench-grep.out";
    auto grep = [&](std::vector<std::string> argv) { return seconds_of([&] { run_quiet(argv, grep_out.c_str()); }); };
    // What grep counts for each query, so that a reference that read nothing shows.
    auto grep_count = [&](std::vector<std::string> argv) {
        run_quiet(argv, grep_out.c_str());
        std::FILE* f = std::fopen(grep_out.c_str(), "r");
        long n = -1;
        if (f && std::fscanf(f, "%ld", &n) != 1) n = -1;
        if (f) std::fclose(f);
        return n;
    };
    std::printf("|   grep -c finds: F7 %ld lines, F6 %ld, F5 %ld\n",
                grep_count({"grep", "-c", "-F", "-e", q.sysop_field, nodelist}),
                grep_count({"grep", "-c", "-i", "-F", "-e", q.board_field, nodelist}),
                grep_count({"grep", "-c", "-F", "-e", q.phone, nodelist}));
    auto cat = [&](const std::string& file) { return seconds_of([&] { run_quiet({"cat", file}); }); };

    auto f7 = [&] {
        return scan([&] {
            std::string t = q.sysop_typed;
            mrl::search_user(t.data(), refs.data(), pages.data(), 0, mrl::qm_colors);
        });
    };
    auto f3 = [&] {
        return scan([&] {
            std::string t = q.address;
            mrl::search_node(t.data(), refs.data(), pages.data(), 0, mrl::qm_colors);
        });
    };
    auto f6 = [&] { return scan([&] { mrl::search_board(q.board.c_str(), mrl::qm_colors); }); };
    auto f5 = [&] { return scan([&] { mrl::search_tele(q.phone.c_str(), mrl::qm_colors); }); };

    pair("F7 sysop scan vs grep -c nodelist", f7, [&] { return grep({"grep", "-c", "-F", "-e", q.sysop_field, nodelist}); });
    pair("F7 sysop scan vs cat index", f7, [&] { return cat(index); });
    pair("F3 address scan vs grep -c nodelist", f3, [&] { return grep({"grep", "-c", "-F", "-e", q.sysop_field, nodelist}); });
    pair("F3 address scan vs cat index", f3, [&] { return cat(index); });
    pair("F6 board scan vs grep -c -i", f6, [&] { return grep({"grep", "-c", "-i", "-F", "-e", q.board_field, nodelist}); });
    pair("F6 board scan vs cat nodelist", f6, [&] { return cat(nodelist); });
    pair("F5 phone scan vs grep -c -F", f5, [&] { return grep({"grep", "-c", "-F", "-e", q.phone, nodelist}); });
    pair("F5 phone scan vs cat nodelist", f5, [&] { return cat(nodelist); });
    // The worst case for passing over lines: a text on most lines (the speed), in few phone
    // fields or board names, so that nearly every line is read and taken apart.
    const std::string common = "9600";
    auto f6_common = [&] { return scan([&] { mrl::search_board(common.c_str(), mrl::qm_colors); }); };
    auto f5_common = [&] { return scan([&] { mrl::search_tele(common.c_str(), mrl::qm_colors); }); };
    pair("F6 \"9600\" (most lines) vs grep -c -i", f6_common,
         [&] { return grep({"grep", "-c", "-i", "-F", "-e", common, nodelist}); });
    pair("F6 \"9600\" (most lines) vs cat", f6_common, [&] { return cat(nodelist); });
    pair("F5 \"9600\" (most lines) vs grep -c -F", f5_common,
         [&] { return grep({"grep", "-c", "-F", "-e", common, nodelist}); });
    pair("F5 \"9600\" (most lines) vs cat", f5_common, [&] { return cat(nodelist); });
    return 0;
}

// A session a sysop might have: start, page about, both ends, a sysop search, leave.
int session(const std::string& set_dir) {
    Session s(set_dir);
    if (!s.ok) return 1;
    for (int i = 0; i < 50; ++i) mrl::up_page(mrl::qm_colors);
    mrl::do_end(mrl::qm_colors);
    mrl::do_home(mrl::qm_colors);
    for (int i = 0; i < 10; ++i) mrl::c_pgdn(mrl::qm_colors);
    std::vector<std::uint32_t> refs(200), pages(200);
    s.pause_keys();
    std::string t = "S";
    mrl::search_user(t.data(), refs.data(), pages.data(), 0, mrl::qm_colors);
    struct rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%ld\n", ru.ru_maxrss);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--session") == 0) return session(argv[2]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: marlet_bench SETDIR LABEL [RUNS [ONLY]] | marlet_bench --session SETDIR\n");
        return 2;
    }
    int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    return bench_set(argv[1], argv[2], runs, argc > 4 ? argv[4] : "");
}
