// Benchmarks of the present-day view on one set, each beside its reference in the same run.
//
//   marlet_modern_bench SETDIR LABEL [RUNS]     table rows: scenario | set | marlet | reference | ratio
//
// F2 (Find anywhere) reads the same bytes as its reference, `grep -c -i TEXT` over every text
// list of the set; the two run alternately, RUNS times each (at least 15), and are timed the
// same way, wall time of the whole search; the medians are compared and the spread (half the
// interquartile range) shown. The hit counts are checked against grep's: a mismatch is an
// error. The node card is timed from Enter to the card on the screen and closed, against the
// 1 ms it has to keep within.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_session.h"
#include "bench_support.h"
#include "browser/list_view.h"
#include "browser/navigation.h"
#include "loop/main_screen.h"
#include "modern/find_anywhere.h"
#include "modern/node_card.h"
#include "nodelist/index_page.h"
#include "nodelist/node_text.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "platform/scripted_console.h"
#include "search/found_buffer.h"
#include "startup/startup.h"
#include "tables/state.h"

using bench::Session;

namespace {

double seconds_of(const std::function<void()>& f) {
    const double t0 = bench::now();
    f();
    return bench::now() - t0;
}

// The set's text lists, as grep is to read them: the raw nodelist and the private lists.
std::vector<std::string> text_lists(const std::string& set_dir) {
    std::vector<std::string> files;
    for (const auto& name : find_files_matching(set_dir + "/NODELIST.*")) {
        const char* dot = std::strrchr(name.c_str(), '.');
        if (dot && std::atol(dot + 1) != 0) files.push_back(set_dir + "/" + name);
    }
    for (const char* extra : {"QMNET.PVT", "QMPOINT.PVT"})
        for (const auto& name : find_files_matching(set_dir + "/" + extra)) files.push_back(set_dir + "/" + name);
    return files;
}

// grep -c over several files prints one count a file ("file:n"); their sum.
long grep_count(const std::string& out) {
    long total = 0;
    for (std::size_t at = 0; at < out.size();) {
        std::size_t lf = out.find('\n', at);
        if (lf == std::string::npos) lf = out.size();
        const std::string line = out.substr(at, lf - at);
        const std::size_t colon = line.rfind(':');
        total += std::atol(line.c_str() + (colon == std::string::npos ? 0 : colon + 1));
        at = lf + 1;
    }
    return total;
}

// A text of a node in the middle of the index that few lines hold: its system name as stored.
std::string rare_text(std::uint32_t& node_ref) {
    mrl::get_buffer(std::max<std::uint32_t>(1, mrl::MAX_PAGE / 2));
    for (int slot = 7; slot < mrl::SLOTS; ++slot) {
        const mrl::index_entry e = mrl::entry_at(slot);
        if (e.node_ref == 0 || e.node_ref >= mrl::ADDED_BASE) continue;
        std::array<char, mrl::NODE_TEXT_SIZE> text{};
        mrl::get_node(e.node_ref, text.data());
        const std::string t = text.data();
        const std::size_t comma = t.find(',');
        if (comma != std::string::npos && comma >= 6) {
            node_ref = e.node_ref;
            return t.substr(0, comma);
        }
    }
    return "";
}

void row(const char* scenario, const std::string& label, const bench::Figures& m, const std::string& reference,
         double ratio) {
    std::printf("| %-34s | %-12s | %8.3f ms ±%.3f | %-24s | %5.2f |\n", scenario, label.c_str(), m.median() * 1e3,
                m.half_iqr() * 1e3, reference.c_str(), ratio);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: marlet_modern_bench SETDIR LABEL [RUNS]\n");
        return 2;
    }
    const std::string set_dir = argv[1], label = argv[2];
    const int runs = std::max(15, argc > 3 ? std::atoi(argv[3]) : 15);
    setenv("MARLET_MODERN", "1", 1);

    Session s(set_dir);
    if (!s.ok) {
        std::fprintf(stderr, "marlet_modern_bench: %s does not start\n", set_dir.c_str());
        return 1;
    }
    std::uint32_t card_ref = 0;
    const std::string text = rare_text(card_ref);
    const std::vector<std::string> lists = text_lists(set_dir);
    if (text.empty() || lists.empty()) {
        std::fprintf(stderr, "marlet_modern_bench: no query or no nodelist in %s\n", set_dir.c_str());
        return 1;
    }
    std::vector<std::string> grep = {"grep", "-c", "-i", "-F", "-e", text};
    grep.insert(grep.end(), lists.begin(), lists.end());
    const long expected = grep_count(bench::run_process(grep).out);  // and the files in the page cache
    mrl::found_buffer found;
    int hits = -1;
    auto find = [&](bool fresh_map) {
        if (fresh_map) mrl::node_places_built = false;
        // A key for each pause: one every 16 nodes listed and the closing one.
        for (long i = 0; i < expected / 16 + (expected > 0); ++i) s.con.key(keys::Enter);
        std::string typed = text;
        mrl::clear_found(found);
        hits = mrl::find_anywhere(typed.data(), found.refs.data(), found.pages.data(), 0, mrl::qm_colors) + 1;
    };
    try {
        find(false);  // the map built
    } catch (const ScriptEnded&) {
        bench::fail("F2 \"" + text + "\" listed more nodes than grep -c -i counts lines (" + std::to_string(expected) +
                    ")");
    }

    bench::Figures first, again, reference;
    long grep_lines = -1;
    for (int i = 0; i < runs; ++i) {
        first.add(seconds_of([&] { find(true); }));
        again.add(seconds_of([&] { find(false); }));
        const bench::Run g = bench::run_process(grep);
        reference.add(g.wall);
        grep_lines = grep_count(g.out);
        if (hits != grep_lines) {
            bench::fail("F2 \"" + text + "\" found " + std::to_string(hits) + " nodes, grep -c -i " +
                        std::to_string(grep_lines) + " lines");
        }
    }
    char ref[64];
    std::snprintf(ref, sizeof ref, "grep -c -i %.3f ms ±%.3f", reference.median() * 1e3, reference.half_iqr() * 1e3);
    row("F2 find anywhere, first (+ map)", label, first, ref, first.median() / reference.median());
    row("F2 find anywhere", label, again, ref, again.median() / reference.median());

    // The node card: Enter on the node found, the card drawn and presented, a key closes it.
    mrl::move_search(found.refs.data(), found.pages.data(), 0, 0, mrl::qm_colors);
    const int slot = mrl::current_slot();
    if (std::find(found.refs.begin(), found.refs.end(), card_ref) == found.refs.end() ||
        mrl::entry_at(slot).node_ref != found.refs[0]) {
        bench::fail("the node of the query was not found, or the bar is not on it");
    }
    auto card = [&] {
        s.con.key(keys::Esc);
        mrl::show_node_card(static_cast<std::int16_t>(slot), mrl::qm_colors);
    };
    card();  // the list's legend read once
    bench::Figures cards;
    const int presents = s.con.presents;
    for (int i = 0; i < runs; ++i) cards.add(seconds_of(card));
    if (s.con.presents - presents < runs) {
        bench::fail("the card was not presented");
    }
    row("node card: Enter, drawn, closed", label, cards, "target 1 ms", cards.median() / 1e-3);
    std::printf("|   F2 \"%s\": %d nodes, grep -c -i: %ld lines; %d runs each\n", text.c_str(), hits, grep_lines, runs);
    return 0;
}
