// Benchmarks of one browsable set.
//
//   marlet_bench SETDIR LABEL [RUNS [ONLY]]    the in-process table: scenario | hits | bytes |
//        read calls | marlet | the same bytes read | ratio | the same bytes read and searched
//   marlet_bench --terminal TERMDIR MARLET MIN_SCREEN SETDIR LABEL [RUNS]
//        the end-to-end table: the real program in tmux (TERMDIR: the set with the clock off)
//   marlet_bench --session SETDIR              a scripted session; prints its peak memory (KiB)
//
// Every figure is the median and spread of RUNS runs (default 15). Marlet and its references
// run alternately in the same process, so that a busy machine slows both alike; each result is
// checked against one found apart from the program's code, and a wrong one ends the benchmark
// with status 3.
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_session.h"
#include "bench_set.h"
#include "bench_support.h"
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
#include "support/program.h"
#include "tables/state.h"

using namespace bench;

namespace {

std::string nodelist_file(const std::string& set_dir) {
    for (const auto& name : find_files_matching(set_dir + "/NODELIST.*")) {
        const char* dot = std::strrchr(name.c_str(), '.');
        if (dot && std::atol(dot + 1) != 0) return set_dir + "/" + name;
    }
    return "";
}


// --- results found apart from the program: the raw index bytes and the nodelist's lines ---

using bench::upper;
// The searches' own substring test: after a mismatch the pattern starts again at the next
// character, a partial match never re-examined (AB is not in AAB). `needle` already folded
// when `fold`.
bool holds(const std::string& hay, const std::string& needle, bool fold = false) {
    if (needle.empty() || hay.empty()) return false;
    std::size_t k = 0;
    for (std::size_t i = 0; i < hay.size() && k < needle.size(); ++i)
        k = (fold ? upper(hay[i]) : hay[i]) == needle[k] ? k + 1 : 0;
    return k == needle.size();
}

struct RawSlot {
    std::uint32_t node_ref;
    std::string name;  // as stored, up to the first NUL
    std::uint16_t net, node;
};

std::vector<RawSlot> raw_slots(const std::string& index, std::uint32_t max_page) {
    std::vector<RawSlot> out;
    const auto* b = reinterpret_cast<const unsigned char*>(index.data());
    for (std::uint32_t page = 1; page <= max_page; ++page)
        for (int slot = 0; slot < 32; ++slot) {
            const std::size_t at = std::size_t(page) * 1061 + 5 + 33 * std::size_t(slot);
            if (at + 33 > index.size()) return out;
            const unsigned char* s = b + at;
            RawSlot r;
            r.node_ref = s[0] | s[1] << 8 | s[2] << 16 | std::uint32_t(s[3]) << 24;
            r.name.assign(reinterpret_cast<const char*>(s + 9), strnlen(reinterpret_cast<const char*>(s + 9), 15));
            r.net = static_cast<std::uint16_t>(s[26] << 8 | s[27]);
            r.node = static_cast<std::uint16_t>(s[28] << 8 | s[29]);
            out.push_back(r);
        }
    return out;
}

long distinct_capped(std::vector<std::uint32_t> refs) {
    std::sort(refs.begin(), refs.end());
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    return std::min<long>(static_cast<long>(refs.size()), 199);
}

// F7 with two words: the stored name "LAST FIRST" holding the typed last name in its first word
// and the typed first name in its second, letters in either case.
long sysop_hits(const std::vector<RawSlot>& slots, const std::string& typed) {
    const std::string t = upper(typed);
    const std::string first = t.substr(0, t.find(' ')), last = t.substr(t.rfind(' ') + 1);
    std::vector<std::uint32_t> refs;
    for (const auto& s : slots) {
        std::string n = upper(s.name);
        while (!n.empty() && n.back() == ' ') n.pop_back();
        while (!n.empty() && n.front() == ' ') n.erase(0, 1);
        const std::size_t blank = n.find(' ');
        if (blank == std::string::npos) continue;
        std::string w1 = n.substr(0, blank), w2 = n.substr(n.find_first_not_of(' ', blank));
        w2 = w2.substr(0, w2.find(' '));
        if (holds(w1, last) && holds(w2, first)) refs.push_back(s.node_ref);
    }
    return distinct_capped(refs);
}

long address_hits(const std::vector<RawSlot>& slots, std::uint16_t net, std::uint16_t node) {
    std::vector<std::uint32_t> refs;
    for (const auto& s : slots)
        if (s.net == net && s.node == node) refs.push_back(s.node_ref);
    return distinct_capped(refs);
}

// The pieces a DOS text stream gives 99 characters at a time: CR LF one line end, a Ctrl-Z the end.
std::vector<std::string> pieces_of(const std::string& bytes) {
    std::vector<std::string> out;
    std::string piece;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == 0x1A) break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        piece += c;
        if (c == '\n' || piece.size() == 99) out.push_back(std::move(piece)), piece.clear();
    }
    if (!piece.empty()) out.push_back(piece);
    return out;
}

// Field n (from 1) of a piece with its keyword gone, empty fields skipped as strtok skips them.
std::string field_of_piece(const std::string& piece, int n) {
    std::string s = piece;
    if (!s.empty() && s[0] != ',') {
        const std::size_t comma = s.find(',');
        if (comma != std::string::npos) s.erase(0, comma);
    }
    int k = 0;
    std::size_t p = 0;
    while (p < s.size()) {
        while (p < s.size() && s[p] == ',') ++p;
        if (p >= s.size()) break;
        const std::size_t end = std::min(s.find(',', p), s.size());
        if (++k == n) return s.substr(p, end - p);
        p = end;
    }
    return "";
}

long text_hits(const std::vector<std::string>& pieces, const std::string& typed, bool board) {
    long hits = 0;
    for (const auto& piece : pieces) {
        if (piece.empty() || piece[0] == ';') continue;
        std::string f = field_of_piece(piece, board ? 2 : 5);
        if (f.empty()) continue;
        if (board) {
            std::replace(f.begin(), f.end(), '_', ' ');
            if (holds(f, upper(typed), true)) ++hits;
        } else if (holds(f, typed)) {
            ++hits;
        }
    }
    return hits;
}

std::string underscores_as_blanks(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// Queries from the middle of the index, each with as few hits as a few dozen candidates give.
void choose_queries(SetUnderTest& set, const std::string& index, const std::vector<std::string>& pieces) {
    const auto slots = raw_slots(index, mrl::MAX_PAGE);
    if (slots.empty()) fail(set.label + ": no index entries");
    // The nodelist line of each candidate node: its pieces by offset are not kept, so the
    // fields come from the program's reading of the line (only to pick; results are found apart).
    set.f7.hits = set.f3.hits = set.f6.hits = set.f5.hits = 1L << 40;
    const std::size_t middle = slots.size() / 2;
    for (std::size_t k = 0; k < 40 && middle + k * 37 < slots.size(); ++k) {
        const RawSlot& s = slots[middle + k * 37];
        if (s.node_ref >= mrl::ADDED_BASE) continue;
        char text[mrl::NODE_TEXT_SIZE] = {};
        mrl::get_node(s.node_ref, text);
        // system, place, sysop, phone, ...
        const std::string line = std::string(",") + text;
        const std::string board_raw = field_of_piece(line, 1), sysop_raw = field_of_piece(line, 3);
        const std::string phone = field_of_piece(line, 4);
        const std::string sysop = underscores_as_blanks(sysop_raw);
        if (std::count(sysop.begin(), sysop.end(), ' ') == 1 && s.name.find(' ') != std::string::npos) {
            const long h = sysop_hits(slots, sysop);
            if (h >= 1 && h < set.f7.hits) set.f7 = {sysop, s.name, false, h};
        }
        const unsigned char bytes[4] = {static_cast<unsigned char>(s.net >> 8), static_cast<unsigned char>(s.net),
                                        static_cast<unsigned char>(s.node >> 8), static_cast<unsigned char>(s.node)};
        // grep takes its pattern from argv: no NUL, and no LF (which would make two patterns).
        if (std::none_of(bytes, bytes + 4, [](unsigned char c) { return c == 0 || c == '\n'; })) {
            const long h = address_hits(slots, s.net, s.node);
            if (h >= 1 && h < set.f3.hits)
                set.f3 = {std::to_string(s.net) + "/" + std::to_string(s.node),
                          std::string(reinterpret_cast<const char*>(bytes), 4), false, h};
        }
        // Typed at the board prompt, which takes letters, digits and blanks.
        if (!board_raw.empty() && std::all_of(board_raw.begin(), board_raw.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            })) {
            const std::string board = underscores_as_blanks(board_raw);
            const long h = text_hits(pieces, board, true);
            if (h >= 1 && h < set.f6.hits) set.f6 = {board, board_raw, true, h};
        }
        if (phone.size() >= 5 && phone.find("Unpublished") == std::string::npos) {
            const std::string part = phone.substr(phone.size() - 5);
            const long h = text_hits(pieces, part, false);
            if (h >= 1 && h < set.f5.hits) set.f5 = {part, part, false, h};
        }
    }
    if (set.f7.typed.empty() || set.f3.typed.empty() || set.f6.typed.empty() || set.f5.typed.empty())
        fail(set.label + ": no queries could be picked");
    set.f6_common = {"9600", "9600", true, text_hits(pieces, "9600", true)};
    set.f5_common = {"9600", "9600", false, text_hits(pieces, "9600", false)};
}

std::string trim_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Bytes and read calls of this process so far (the kernel's own count).
struct Io {
    unsigned long long rchar = 0, syscr = 0;
};
Io io_now() {
    Io io;
    if (std::FILE* f = std::fopen("/proc/self/io", "r")) {
        char key[32];
        unsigned long long v;
        while (std::fscanf(f, "%31[^:]: %llu\n", key, &v) == 2) {
            if (std::strcmp(key, "rchar") == 0) io.rchar = v;
            if (std::strcmp(key, "syscr") == 0) io.syscr = v;
        }
        std::fclose(f);
    }
    return io;
}

std::string with_commas(unsigned long long n) {
    const std::string digits = std::to_string(n);
    std::string s;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) s += ',';
        s += digits[i];
    }
    return s;
}

int inprocess_table(SetUnderTest& set, int runs, const std::string& only) {
    Session s(set.dir);
    if (!s.ok) fail(set.dir + " does not start");
    const std::string index = file_bytes(set.index), nodelist = file_bytes(set.nodelist);
    const auto pieces = pieces_of(nodelist);
    choose_queries(set, index, pieces);
    std::printf("|   queries: F7 \"%s\" (%ld), F3 %s (%ld), F6 \"%s\" (%ld), F5 \"%s\" (%ld), "
                "F6 \"9600\" (%ld), F5 \"9600\" (%ld)\n",
                set.f7.typed.c_str(), set.f7.hits, set.f3.typed.c_str(), set.f3.hits, set.f6.typed.c_str(),
                set.f6.hits, set.f5.typed.c_str(), set.f5.hits, set.f6_common.hits, set.f5_common.hits);

    // The physical limit: each file read once with the 128 KiB loop, in this run.
    const ReadFigures reads = read_both(set.index, set.nodelist, runs);
    const Figures& read_index = reads.index;
    const Figures& read_nodelist = reads.nodelist;
    const double rate = static_cast<double>(set.nodelist_bytes) / read_nodelist.median();
    std::printf("|   read rate (128 KiB read loop): nodelist %.0f MB/s, index %.0f MB/s\n", rate / 1e6,
                static_cast<double>(set.index_bytes) / read_index.median() / 1e6);

    std::vector<std::uint32_t> refs(200), pages(200);
    auto row = [&](const char* name, long hits, std::uint64_t must_read, const std::function<long()>& marlet,
                   const Figures& limit_runs, double unit) {
        if (!only.empty() && std::strstr(name, only.c_str()) == nullptr) return;
        Figures m;
        Io io0{}, io1{};
        s.pause_keys(1000);
        marlet();  // warm the page cache and the code
        for (int i = 0; i < runs; ++i) {
            s.pause_keys(1000);  // for the pauses between screenfuls; the time of queueing them is not the scan's
            io0 = io_now();
            double t0 = now();
            const long got = marlet();
            m.add(now() - t0);
            io1 = io_now();
            if (hits >= 0 && got != hits)
                fail(set.label + " " + name + ": the program found " + std::to_string(got) + ", not " +
                     std::to_string(hits));
        }
        // The last run's reads less the one /proc read between the marks.
        const unsigned long long calls = io1.syscr - io0.syscr - 1;
        const double limit = limit_runs.median();
        const char* u = unit == 1e6 ? "us" : "ms";
        std::printf("| %-22s | %-13s | %5s | %10s | %7s | %-26s | %-26s | %6.2f |\n", name, set.label.c_str(),
                    hits >= 0 ? std::to_string(hits).c_str() : "-", with_commas(must_read).c_str(),
                    with_commas(calls).c_str(), (m.text(unit) + " " + u).c_str(),
                    (limit_runs.text(unit) + " " + u).c_str(), m.median() / limit);
        std::fflush(stdout);
    };
    // Each search starts with no nodes found, as after Del: a stored node would be a duplicate.
    auto forget = [&] {
        std::fill(refs.begin(), refs.end(), 0);
        std::fill(pages.begin(), pages.end(), 0);
    };
    auto user = [&](const std::string& typed) {
        forget();
        std::string t = typed;
        return static_cast<long>(mrl::search_user(t.data(), refs.data(), pages.data(), 0, mrl::qm_colors)) + 1;
    };
    auto node = [&](const std::string& typed) {
        forget();
        std::string t = typed;
        return static_cast<long>(mrl::search_node(t.data(), refs.data(), pages.data(), 0, mrl::qm_colors)) + 1;
    };
    const double ms = 1e3, us = 1e6;
    row("F7 sysop", set.f7.hits, set.index_bytes, [&] { return user(set.f7.typed); }, read_index, ms);
    row("F3 address", set.f3.hits, set.index_bytes, [&] { return node(set.f3.typed); }, read_index, ms);
    struct TextRow {
        const char* name;
        const Query& q;
        bool board;
    };
    for (const TextRow& t : {TextRow{"F6 board", set.f6, true}, TextRow{"F5 phone", set.f5, false},
                             TextRow{"F6 \"9600\"", set.f6_common, true}, TextRow{"F5 \"9600\"", set.f5_common, false}}) {
        row(t.name, t.q.hits, set.nodelist_bytes, [&] {
                return static_cast<long>(t.board ? mrl::search_board(t.q.typed.c_str(), mrl::qm_colors)
                                                 : mrl::search_tele(t.q.typed.c_str(), mrl::qm_colors));
            }, read_nodelist, ms);
    }

    // A redraw reads one index page and the 16 lines it shows: the reference reads the same
    // bytes with one pread each.
    const int keys_per_run = 200;
    mrl::get_buffer(1);
    std::vector<std::pair<long, std::size_t>> lines;  // offset, length with its line end
    std::uint64_t redraw_bytes = 1061;
    for (int slot = 0; slot < 16; ++slot) {
        const long off = static_cast<long>(mrl::slot_node_ref(slot));
        const std::size_t end = nodelist.find('\n', static_cast<std::size_t>(off));
        const std::size_t len = (end == std::string::npos ? nodelist.size() : end + 1) - static_cast<std::size_t>(off);
        lines.emplace_back(off, std::min<std::size_t>(len, 99));
        redraw_bytes += std::min<std::size_t>(len, 99);
    }
    std::FILE* nf = std::fopen(set.nodelist.c_str(), "r");
    std::FILE* xf = std::fopen(set.index.c_str(), "r");
    if (!nf || !xf) fail("cannot open the set's files");
    auto same_reads = [&] {
        char buf[1061];
        long got = 0;
        for (int k = 0; k < keys_per_run; ++k) {
            got += static_cast<long>(::pread(fileno(xf), buf, 1061, 1061));
            for (const auto& [off, len] : lines) got += static_cast<long>(::pread(fileno(nf), buf, len, off));
        }
        return got == static_cast<long>(redraw_bytes) * keys_per_run ? 1L : 0L;
    };
    // The limit of a redraw: its bytes at the rate the read loop reached.
    Figures redraw_limit;
    redraw_limit.add(static_cast<double>(redraw_bytes) / rate);
    auto per_key_row = [&](const char* name, const std::function<void()>& keys) {
        if (!only.empty() && std::strstr(name, only.c_str()) == nullptr) return;
        Figures m, r;
        keys(), same_reads();
        Io io0 = io_now(), io1{};
        for (int i = 0; i < runs; ++i) {
            io0 = io_now();
            double t0 = now();
            keys();
            m.add((now() - t0) / keys_per_run);
            io1 = io_now();
            t0 = now();
            if (same_reads() != 1) fail(set.label + " " + name + ": the reference read short");
            r.add((now() - t0) / keys_per_run);
        }
        const double calls = static_cast<double>(io1.syscr - io0.syscr - 1) / keys_per_run;
        const double limit = redraw_limit.median();
        char limit_text[32];
        std::snprintf(limit_text, sizeof limit_text, "%.3f us", limit * us);
        std::printf("| %-22s | %-13s | %5s | %10s | %7.1f | %-26s | %-26s | %6.1f |\n", name, set.label.c_str(), "-",
                    with_commas(redraw_bytes).c_str(), calls, (m.text(us) + " us").c_str(), limit_text,
                    m.median() / limit);
        std::printf("|   the same bytes with one pread each (a page, 16 lines): %s us a key\n", r.text(us).c_str());
        std::fflush(stdout);
    };
    per_key_row("PgDn redraw (a key)", [&] {
        for (int k = 0; k < keys_per_run; ++k) mrl::up_page(mrl::qm_colors);
    });
    per_key_row("End / Home (a key)", [&] {
        for (int k = 0; k < keys_per_run / 2; ++k) mrl::do_end(mrl::qm_colors), mrl::do_home(mrl::qm_colors);
    });
    std::fclose(nf);
    std::fclose(xf);

    // Start-up to the first full screen, the whole program in-process, ended at its first wait
    // for a key after the about box; it reads QM.SYS, the index header and first page and 16 lines.
    if (only.empty() || std::strstr("start-up", only.c_str())) {
        Figures m;
        auto start = [&] {
            ScriptedConsole con;
            con.key(keys::Enter);
            mrl::test::fresh_program(con);
            mrl::test::run_program(con);
            const std::string row1 = trim_right(screen_row_utf8(con.last_presented, 1));
            mrl::test::end_program();
            mrl::test::fresh_program(s.con);
            if (row1 != set.first_row) fail(set.label + " start-up drew \"" + row1 + "\" as its first row");
        };
        start();
        Io io0{}, io1{};
        for (int i = 0; i < runs; ++i) {
            io0 = io_now();
            const double t0 = now();
            start();
            m.add(now() - t0);
            io1 = io_now();
        }
        const std::uint64_t bytes = 9752 + 2 * 1061 + redraw_bytes - 1061;
        const double limit = static_cast<double>(bytes) / rate;
        char limit_text[32];
        std::snprintf(limit_text, sizeof limit_text, "%.3f ms", limit * ms);
        std::printf("| %-22s | %-13s | %5s | %10s | %7s | %-26s | %-26s | %6.1f |\n", "start-up (in-process)",
                    set.label.c_str(), "-", with_commas(bytes).c_str(), with_commas(io1.syscr - io0.syscr - 1).c_str(),
                    (m.text(ms) + " ms").c_str(), limit_text, m.median() / limit);
    }
    return 0;
}

// The 16 list rows after one PgDn from the top, as the program draws them.
void note_rows_after_pgdn(SetUnderTest& set) {
    Session s(set.dir);
    if (!s.ok) fail(set.dir + " does not start");
    set.first_row = trim_right(screen_row_utf8(kit_screen(), 1));
    mrl::up_page(mrl::qm_colors);
    const Screen& screen = kit_screen();
    for (int row = 1; row <= 16; ++row) set.rows_after_pgdn.push_back(trim_right(screen_row_utf8(screen, row)));
}

SetUnderTest set_of(const std::string& dir, const std::string& label) {
    SetUnderTest set;
    set.dir = dir;
    set.label = label;
    set.nodelist = nodelist_file(dir);
    set.index = dir + "/USERLIST.QMX";
    if (set.nodelist.empty()) fail("no nodelist in " + dir);
    set.nodelist_bytes = file_size(set.nodelist);
    set.index_bytes = file_size(set.index);
    return set;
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
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%ld\n", ru.ru_maxrss);
    return 0;
}

int runs_of(const char* s) { return s ? std::max(1, std::atoi(s)) : 15; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--session") == 0) return session(argv[2]);
    if (argc >= 7 && std::strcmp(argv[1], "--terminal") == 0) {
        SetUnderTest set = set_of(argv[5], argv[6]);
        note_rows_after_pgdn(set);
        {
            Session s(set.dir);
            if (!s.ok) fail(set.dir + " does not start");
            const std::string index = file_bytes(set.index);
            choose_queries(set, index, pieces_of(file_bytes(set.nodelist)));
        }
        return terminal_table(set, argv[2], argv[3], argv[4], runs_of(argc > 7 ? argv[7] : nullptr));
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: marlet_bench SETDIR LABEL [RUNS [ONLY]]\n"
                     "       marlet_bench --terminal TERMDIR MARLET MIN_SCREEN SETDIR LABEL [RUNS]\n"
                     "       marlet_bench --session SETDIR\n");
        return 2;
    }
    SetUnderTest set = set_of(argv[1], argv[2]);
    note_rows_after_pgdn(set);
    return inprocess_table(set, runs_of(argc > 3 ? argv[3] : nullptr), argc > 4 ? argv[4] : "");
}
