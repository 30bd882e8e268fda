// The built marlet in a real terminal (a tmux pane of 80 x 25 on a server of its own), one
// journey a test, as a sysop meets the program: the first screen and the about box, paging,
// the searches with their pauses and the grey keys, the node and index windows, help from both
// menus, marking and printing, the shell and back, every way out, and the start-up failures.
// Sets are the demo set, built as scripts/demo builds it, and sets built from the real
// nodelists (those journeys skip, saying so, where the nodelists are absent). Every row a
// journey looks at is worked out from the files themselves (e2e::NodeSet).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "e2e/node_set.h"
#include "support/demo_set.h"
#include "support/files_support.h"
#include "support/tmux_set_test.h"
#include "writers/qm_files.h"

namespace {

using files_test::get_file;
using files_test::put_file;

namespace fs = std::filesystem;
using e2e::NodeSet;
using e2e::SetEntry;

const std::string kMarlet = mrl::test::built_program("marlet");
const std::string kMkindex = mrl::test::built_program("marlet-mkindex");
const std::string kSample = mrl::test::built_program("marlet-sample");

// Two captures taken seconds apart compare equal once the clock is masked.
std::string without_clock(const std::string& s) {
    static const std::regex clock("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
    return std::regex_replace(s, clock, "##:##:##");
}

std::string bordered(const std::string& inside) { return "║" + inside + "║"; }
const std::string kBlankRow = bordered(std::string(78, ' '));


std::string row_at(TmuxSession& t, int r) {
    std::vector<std::string> rows = t.rows();
    return r < static_cast<int>(rows.size()) ? rows[r] : std::string();
}

// The first `count` rows (0-15) of a window over the list area showing `want`, the rest blank.
bool window_rows_are(TmuxSession& t, const std::vector<std::string>& want, std::string* diff) {
    std::vector<std::string> rows = t.rows();
    if (rows.size() < 17) return false;
    for (int r = 0; r < 16; ++r) {
        std::string expect = r < static_cast<int>(want.size()) ? bordered(want[r]) : kBlankRow;
        if (rows[r + 1] != expect) {
            if (diff) *diff = "row " + std::to_string(r) + "\n got: " + rows[r + 1] + "\nwant: " + expect;
            return false;
        }
    }
    return true;
}

class Journey : public mrl::test::TmuxSetTest {
protected:
    // The demo set: a synthetic nodelist of 2000 nodes and the demo's private, point and added
    // lists, through marlet-sample and marlet-mkindex as scripts/demo runs them.
    void build_demo(NodeSet& set) {
        const fs::path in = dir_ / "demo-inputs";
        fs::create_directories(in);
        int status = -1;
        const fs::path nodelist = in / ("NODELIST." + std::to_string(mrl::test::DEMO_NODELIST_NUMBER));
        std::string out =
            run_command({kSample, "--nodes", std::to_string(mrl::test::DEMO_NODES), nodelist.string()}, &status);
        ASSERT_EQ(status, 0) << out;
        put_file(in / "private.txt", mrl::test::demo_private_list());
        put_file(in / "points.txt", mrl::test::demo_point_list());
        put_file(in / "added.txt", mrl::test::demo_added_list());
        out = run_command({kMkindex, "--private", (in / "private.txt").string(), "--points", (in / "points.txt").string(),
                           "--added", (in / "added.txt").string(), nodelist.string(), (dir_ / "demo").string()},
                          &status);
        ASSERT_EQ(status, 0) << out;
        std::string error;
        ASSERT_TRUE(set.load(dir_ / "demo", error)) << error;
    }

    // A set from one of the real nodelists; false when they are absent (the caller skips).
    bool build_real(const std::string& file, NodeSet& set) {
        const std::string nodelist = mrl::test::shared_data_file(file);
        if (nodelist.empty()) return false;
        int status = -1;
        std::string out = run_command({kMkindex, nodelist, (dir_ / file).string()}, &status);
        EXPECT_EQ(status, 0) << out;
        std::string error;
        EXPECT_TRUE(set.load(dir_ / file, error)) << error;
        return status == 0;
    }

    // A small set written by the shared writers, for the journeys that need no particular nodes.
    void build_small(NodeSet& set) {
        ASSERT_NO_FATAL_FAILURE(write_set("Zone,2,Zone_Two,Europe,Ann_Alpha,47-1,9600,CM,XA\n"
                                          ",12,The_Big_Board,Oslo,Cy_Gamma,47-3,9600,V32B\n",
                                          "small"));
        std::string error;
        ASSERT_TRUE(set.load(dir_ / "small", error)) << error;
    }

    // Runs marlet in the pane from dir_, with `set_dir` first on PATH; the shell marks the start
    // of the run and prints marlet's exit status at its end.
    static void launch(TmuxSession& t, const fs::path& set_dir, const fs::path& cwd, const std::string& env = "",
                       const std::string& args = "") {
        t.run("clear; cd '" + cwd.string() + "'; echo start-of-run; PATH='" + set_dir.string() + "':\"$PATH\" " + env +
              " '" + kMarlet + "' " + args + "; echo marlet-exit=$?");
    }

    // Past the about box, closed by a key that would otherwise page on (it must do nothing
    // else), to the main screen with the status rows up.
    void start(TmuxSession& t, const NodeSet& set, const std::string& env = "") {
        launch(t, set.dir(), dir_, env);
        ASSERT_TRUE(t.wait_for("Marlet Nodelist Browser")) << t.screen();
        t.send_key("NPage");
        ASSERT_TRUE(t.wait_until([](const std::string& s) {
            return s.find("Marlet Nodelist Browser") == std::string::npos && s.find(" Byte Offset ") != std::string::npos;
        })) << t.screen();
        expect_at(t, set, 1, 0, 0, "the about box closed by a key");
    }

    // Waits until the list shows half `half` of page `page` with the bar on row `bar`, and the
    // status rows describe the entry under it.
    static void expect_at(TmuxSession& t, const NodeSet& set, std::uint32_t page, int half, int bar,
                          const std::string& after) {
        const SetEntry current = set.entry(page, 16 * half + bar);
        auto there = [&](std::string* diff) {
            std::vector<std::string> want;
            for (int r = 0; r < 16; ++r) want.push_back(set.list_row(set.entry(page, 16 * half + r)));
            if (!window_rows_are(t, want, diff)) return false;
            if (list_bar_row(t) != bar) {
                if (diff) *diff = "the bar is on row " + std::to_string(list_bar_row(t));
                return false;
            }
            std::vector<std::string> rows = t.rows();
            if (rows.size() < 20 || rows[18].rfind(set.status_row0(current), 0) != 0 ||
                rows[19].rfind(set.status_row1(current), 0) != 0) {
                if (diff)
                    *diff = "status rows\n got: " + (rows.size() > 19 ? rows[18] + "\n      " + rows[19] : "") +
                            "\nwant: " + set.status_row0(current) + "\n      " + set.status_row1(current);
                return false;
            }
            return true;
        };
        bool ok = t.wait_until([&](const std::string&) { return there(nullptr); });
        std::string diff;
        there(&diff);
        EXPECT_TRUE(ok) << "after " << after << ": want page " << page << " half " << half << " bar " << bar << "\n"
                        << diff;
    }

    // Waits for a window over the list area showing `want` with the pause prompt under it.
    static void expect_pause_over(TmuxSession& t, const std::vector<std::string>& want, const std::string& what) {
        auto there = [&](std::string* diff) {
            if (!window_rows_are(t, want, diff)) return false;
            if (row_at(t, 19).find("║           Press any key to continue.....") != 0) {
                if (diff) *diff = "no pause prompt: " + row_at(t, 19);
                return false;
            }
            return true;
        };
        bool ok = t.wait_until([&](const std::string&) { return there(nullptr); });
        std::string diff;
        there(&diff);
        EXPECT_TRUE(ok) << what << "\n" << diff << "\n" << t.screen();
        EXPECT_NE(row_at(t, 0).find("═ Press any key to Stop Search.....═"), std::string::npos) << row_at(t, 0);
    }

    // The hits of an index search, 16 to a screen, each screen paused for; then the list at the
    // first hit.
    static void expect_index_results(TmuxSession& t, const NodeSet& set, const std::vector<SetEntry>& hits) {
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            rows.push_back(set.list_row(hits[i]));
            if (rows.size() == 16) {
                expect_pause_over(t, rows, "after hit " + std::to_string(i + 1));
                t.send_key("Enter");
                rows.clear();
            }
        }
        if (!rows.empty() || hits.size() % 16 == 0) {
            expect_pause_over(t, rows, "the closing pause");  // over an empty window after a full one
            t.send_key("Enter");
        }
        expect_at_hit(t, set, hits.front(), "the search");
    }

    static void expect_at_hit(TmuxSession& t, const NodeSet& set, const SetEntry& hit, const std::string& after) {
        expect_at(t, set, hit.page, hit.slot / 16, hit.slot % 16, after);
    }

    // The program has ended with `status`, and the shell has its terminal back as it was.
    // After a shell (F9) the shell's screen is what the terminal shows underneath, not the start.
    static void expect_ended(TmuxSession& t, int status, bool start_of_run_kept = true) {
        ASSERT_TRUE(t.wait_until([&](const std::string& s) {
            return s.find("\nmarlet-exit=" + std::to_string(status)) != std::string::npos;
        })) << t.screen();
        EXPECT_EQ(t.format("#{alternate_on}"), "0") << "still on the alternate screen";
        EXPECT_EQ(t.format("#{cursor_flag}"), "1") << "the cursor is still hidden";
        if (start_of_run_kept) {
            EXPECT_NE(t.screen().find("start-of-run"), std::string::npos) << "the shell's screen is gone\n" << t.screen();
        }
        t.run("echo modes: $(stty -a | tr -s ' ;' '\\n\\n' | grep -E '^-?(echo|icanon|icrnl|opost|isig)$')");
        EXPECT_TRUE(t.wait_for("modes: icrnl opost isig icanon echo")) << t.screen();
    }

};

// --- the first screen ---

TEST_F(Journey, FirstScreenAndAboutBoxThatClosesByItself) {
    NodeSet set;
    ASSERT_NO_FATAL_FAILURE(build_demo(set));
    TmuxSession t;
    ASSERT_TRUE(t.started());
    launch(t, set.dir(), dir_, "", "--no-such-option words");  // arguments are ignored
    ASSERT_TRUE(t.wait_for("Built ")) << t.screen();
    const auto seen = std::chrono::steady_clock::now();
    std::vector<std::string> rows = t.rows();
    ASSERT_GE(rows.size(), 25u);
    // The box over the list, its six lines centred.
    const char* const box[] = {
        "╔══════════════════════════════════════════╗", "║          Marlet Nodelist Browser         ║",
        "║      for the Quaymail mail front-end     ║", "║       Browse, search and print the       ║",
        "║  FidoNet nodelist as Quaymail indexes it ║", "║        Free for every sysop to use       ║",
    };
    for (int r = 0; r < 6; ++r)
        EXPECT_NE(rows[7 + r].find(box[r]), std::string::npos) << "row " << 7 + r << ": " << rows[7 + r];
    EXPECT_TRUE(std::regex_search(rows[13], std::regex("║ +Built [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} +║")))
        << rows[13];
    EXPECT_NE(rows[14].find("╚══════════════════════════════════════════╝"), std::string::npos) << rows[14];
    // Around it the list's first rows, the heading and both menu rows.
    EXPECT_EQ(rows[0], "╔ z:n/n.p ──── Sysop ──────── Board ──────────── Place ─── Phone ──────── Baud ╗");
    EXPECT_EQ(rows[1], bordered(set.list_row(set.entry(1, 0))));
    EXPECT_EQ(rows[22], "║  f1 - Help       f3 - For Node  f5 - Phone #   f7 - Sysop      f9  - Shell   ║");
    EXPECT_EQ(rows[23], "║  f2 - Edit       f4 - For Net   f6 - Board     f8 - Print      f10 - Exit    ║");
    EXPECT_EQ(rows[21], "╓─── [ Main Menu ] ───────────────────────────────────────── Nodelist Browser ─╖");
    EXPECT_EQ(rows[24], "╙───────────────────────────────────────────── Quaymail Marlet v2.45c 8088 ────╜");
    // While the box is up the status rows are still empty.
    EXPECT_EQ(rows[18], "");

    // About 2.5 seconds later it has gone by itself, leaving the list as it was drawn.
    ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("Built ") == std::string::npos; }, 8000))
        << t.screen();
    const double up = std::chrono::duration<double>(std::chrono::steady_clock::now() - seen).count();
    EXPECT_GT(up, 1.5) << "the about box went after " << up << " s";
    EXPECT_LT(up, 6.0) << "the about box went after " << up << " s";
    expect_at(t, set, 1, 0, 0, "the about box");
    t.send_key("F10");
    expect_ended(t, 0);
}

// --- paging ---

class Paging : public Journey, public ::testing::WithParamInterface<const char*> {};

TEST_P(Paging, EveryMoveShowsWhatTheIndexHolds) {
    NodeSet set;
    const std::string which = GetParam();
    if (which == "demo") {
        ASSERT_NO_FATAL_FAILURE(build_demo(set));
    } else if (!build_real(which, set)) {
        GTEST_SKIP() << "the real nodelists (" << mrl::test::shared_data_where() << ") are absent";
    }
    const std::uint32_t max = set.max_page();
    ASSERT_GE(max, 20u);
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start(t, set));

    struct Step {
        const char* key;
        std::uint32_t page;
        int half, bar;
    };
    const Step steps[] = {
        {"NPage", 1, 1, 0},       {"NPage", 2, 0, 0},       {"PPage", 1, 1, 0},   {"PPage", 1, 0, 0},
        {"PPage", max, 1, 0},     {"NPage", 1, 0, 0},       {"End", max, 1, 0},   {"Home", 1, 0, 0},
        {"C-NPage", 11, 0, 0},    {"C-PPage", 1, 0, 0},     {"C-PPage", max - 9, 0, 0},
        {"C-NPage", 1, 0, 0},  // past the last page: once round
        {"Up", max, 1, 15},       {"Down", 1, 0, 0},  // both ends wrap line by line
    };
    for (const Step& s : steps) {
        t.send_key(s.key);
        expect_at(t, set, s.page, s.half, s.bar, s.key);
    }
    // Down along a whole window moves the bar alone, then the next one is drawn.
    for (int r = 1; r <= 15; ++r) t.send_key("Down");
    expect_at(t, set, 1, 0, 15, "15 x Down");
    t.send_key("Down");
    expect_at(t, set, 1, 1, 0, "Down across the window");
    for (int r = 1; r <= 16; ++r) t.send_key("Down");
    expect_at(t, set, 2, 0, 0, "Down across the page");
    t.send_key("Up");
    expect_at(t, set, 1, 1, 15, "Up across the page");
    // End, then sixteen Downs: fifteen walk the bar, the sixteenth goes round to the first page.
    t.send_key("End");
    for (int r = 1; r <= 15; ++r) t.send_key("Down");
    expect_at(t, set, max, 1, 15, "End and 15 x Down");
    t.send_key("Down");
    expect_at(t, set, 1, 0, 0, "End and 16 x Down");
    t.send_key("F10");
    expect_ended(t, 0);
}

INSTANTIATE_TEST_SUITE_P(Sets, Paging, ::testing::Values("demo", "NODELIST.362"), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (c == '.') c = '_';
    return n;
});

// --- the five searches (the sysop search has a journey of its own in tests/search) ---

TEST_F(Journey, NetNodeSearchFindsTheHostAndItsPoints) {
    NodeSet set;
    ASSERT_NO_FATAL_FAILURE(build_demo(set));
    const std::vector<SetEntry> hits = set.find([](const SetEntry& e) { return e.net == 1000 && e.node == 0; });
    ASSERT_EQ(hits.size(), 3u) << "the host of net 1000 and its two points";
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start(t, set));

    // A net alone is refused: no window, the list stays.
    t.send_key("Down");
    t.send_key("F3");
    ASSERT_TRUE(t.wait_for(" Enter Net\\Node to search for : ")) << t.screen();
    t.run("1000");
    expect_at(t, set, 1, 0, 1, "F3 with a net alone");

    // Net and node: the three listed, the closing pause, then the bar on the first.
    t.send_key("F3");
    ASSERT_TRUE(t.wait_for(" Enter Net\\Node to search for : ")) << t.screen();
    t.send_keys({":", "1", "0", "0", "0", ".", "/", "0"});  // ":" and "." cannot be typed
    EXPECT_TRUE(t.wait_for(" Enter Net\\Node to search for : 1000/0")) << t.screen();
    t.send_key("Enter");
    ASSERT_NO_FATAL_FAILURE(expect_index_results(t, set, hits));
    t.send_key("+");
    expect_at_hit(t, set, hits[1], "grey +");
    t.send_key("+");
    expect_at_hit(t, set, hits[2], "grey + twice");
    t.send_key("+");
    expect_at_hit(t, set, hits[0], "grey + past the last");
    t.send_key("-");
    expect_at_hit(t, set, hits[2], "grey - before the first");
    t.send_key("F10");
    expect_ended(t, 0);
}

TEST_F(Journey, NetSearchPausesEverySixteenHits) {
    NodeSet set;
    if (!build_real("NODELIST.362", set)) GTEST_SKIP() << "the real nodelists (" << mrl::test::shared_data_where() << ") are absent";
    const std::vector<SetEntry> hits = set.find([](const SetEntry& e) { return e.net == 125; });
    ASSERT_GT(hits.size(), 32u) << "three screens of hits";
    ASSERT_NE(hits.size() % 16, 0u);
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start(t, set));
    t.send_key("F4");
    ASSERT_TRUE(t.wait_for("  Enter Net to Search for ")) << t.screen();
    t.run("125");
    ASSERT_NO_FATAL_FAILURE(expect_index_results(t, set, hits));
    t.send_key("-");
    expect_at_hit(t, set, hits.back(), "grey - from the first hit");
    t.send_key("+");
    expect_at_hit(t, set, hits.front(), "grey + from the last hit");
    t.send_key("+");
    expect_at_hit(t, set, hits[1], "grey + again");
    // Scrolled away, grey + comes back at the hit after the one last shown.
    t.send_key("Home");
    expect_at(t, set, 1, 0, 0, "Home");
    t.send_key("+");
    expect_at_hit(t, set, hits[2], "grey + after Home");
    t.send_key("F10");
    expect_ended(t, 0);
}

TEST_F(Journey, PhoneSearchPausesEveryFifteenLinesAndSaysWhenNothingIsFound) {
    NodeSet set;
    if (!build_real("NODELIST.216", set)) GTEST_SKIP() << "the real nodelists (" << mrl::test::shared_data_where() << ") are absent";
    const std::vector<std::string> lines = set.text_search_rows("1-212-", false);
    ASSERT_GT(lines.size(), 15u);
    ASSERT_LE(lines.size(), 30u);
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start(t, set));
    t.send_keys({"Down", "Down"});
    t.send_key("F5");
    ASSERT_TRUE(t.wait_for(" Enter Phone # to search for : ")) << t.screen();
    t.run("1-212-");
    expect_pause_over(t, std::vector<std::string>(lines.begin(), lines.begin() + 15), "15 lines");
    t.send_key("Enter");
    expect_pause_over(t, std::vector<std::string>(lines.begin() + 15, lines.end()), "the closing pause");
    t.send_key("Enter");
    // The list is where it was, and there is nothing for the grey keys to step through.
    expect_at(t, set, 1, 0, 2, "the phone search");
    t.send_key("+");
    t.send_key("Down");
    expect_at(t, set, 1, 0, 3, "grey + with no index search behind it, then Down");

    t.send_key("F5");
    ASSERT_TRUE(t.wait_for(" Enter Phone # to search for : ")) << t.screen();
    t.run("(212)");
    ASSERT_TRUE(t.wait_for("║ Phone number not found !!!")) << t.screen();
    t.send_key("Enter");
    expect_at(t, set, 1, 0, 3, "the not-found message");
    t.send_key("F10");
    expect_ended(t, 0);
}

TEST_F(Journey, BoardSearchLeavesTheFoundNodesToTheGreyKeys) {
    NodeSet set;
    if (!build_real("NODELIST.362", set)) GTEST_SKIP() << "the real nodelists (" << mrl::test::shared_data_where() << ") are absent";
    const std::vector<SetEntry> hits = set.find([](const SetEntry& e) { return e.net == 22; });
    ASSERT_GE(hits.size(), 2u);
    ASSERT_LE(hits.size(), 16u);
    const std::vector<std::string> lines = set.text_search_rows("night owl", true);
    ASSERT_GT(lines.size(), 15u);
    ASSERT_LE(lines.size(), 30u);
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start(t, set));
    t.send_key("F4");
    ASSERT_TRUE(t.wait_for("  Enter Net to Search for ")) << t.screen();
    t.run("22");
    ASSERT_NO_FATAL_FAILURE(expect_index_results(t, set, hits));

    t.send_key("F6");
    ASSERT_TRUE(t.wait_for(" Enter Board to search for : ")) << t.screen();
    t.send_keys({"n", "I", "g", "H", "t", "Space", "o", "W", "l", "_"});  // mixed case; no underscore
    EXPECT_TRUE(t.wait_for(" Enter Board to search for : Night Owl")) << t.screen();
    t.send_key("Enter");
    expect_pause_over(t, std::vector<std::string>(lines.begin(), lines.begin() + 15), "15 lines");
    t.send_key("Enter");
    expect_pause_over(t, std::vector<std::string>(lines.begin() + 15, lines.end()), "the closing pause");
    t.send_key("Enter");
    expect_at_hit(t, set, hits.front(), "the board search: the list where it was");
    t.send_key("+");
    expect_at_hit(t, set, hits[1], "grey + after the board search");

    t.send_key("F6");
    ASSERT_TRUE(t.wait_for(" Enter Board to search for : ")) << t.screen();
    t.run("qqq zzz");
    ASSERT_TRUE(t.wait_for("║ Board was not found in list !!!! ")) << t.screen();
    t.send_key("Enter");
    expect_at_hit(t, set, hits[1], "the not-found message");
    t.send_key("F10");
    expect_ended(t, 0);
}

// --- the node and index windows ---

TEST_F(Journey, EnterAndSpaceShowANodeAndItsIndexEntry) {
    NodeSet set;
    ASSERT_NO_FATAL_FAILURE(build_demo(set));
    const std::vector<SetEntry> back_room = set.find([](const SetEntry& e) { return e.net == 9999 && e.node == 1; });
    ASSERT_EQ(back_room.size(), 1u);
    const SetEntry node = back_room[0];
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start(t, set));
    t.send_key("F3");
    ASSERT_TRUE(t.wait_for(" Enter Net\\Node to search for : ")) << t.screen();
    t.run("9999/1");
    ASSERT_NO_FATAL_FAILURE(expect_index_results(t, set, back_room));
    const std::string before = without_clock(t.screen_with_escapes());

    // Enter: the node of the private net with its flags decoded; Enter closes it, and that
    // Enter does nothing else.
    t.send_key("Enter");
    const std::string z = std::to_string(node.zone);
    ASSERT_TRUE(t.wait_for("║  Z:N/NODE.p - " + z + ":9999/1.0")) << t.screen();
    const std::string window[] = {
        "║  Z:N/NODE.p - " + z + ":9999/1.0",
        "║  BBS Name   - The Back Room ",
        "║  Origin     - Home Town ",
        "║  Sysop      - Sam Secret ",
        "║  Phone      - -Unpublished- ",
        "║  Baud       - 300 ",
        "║  Type       - Normal ",
        "║" + std::string(50, ' ') + "║",
        "║             -  Flags  - ",
        "║     Crash Mail Ok ",
        "║     Bark and Wazoo file/update ",
        "║     User defined flags ",
        "║     Bark and Wazoo file/update ",  // INA:backroom.eXAmple.net
    };
    std::vector<std::string> rows = t.rows();
    ASSERT_GE(rows.size(), 25u);
    for (int r = 0; r < 13; ++r)
        EXPECT_NE(rows[5 + r].find(window[r]), std::string::npos) << "row " << 5 + r << ": " << rows[5 + r];
    EXPECT_NE(rows[4].find("╔══════════"), std::string::npos) << rows[4];
    t.send_key("Enter");
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return without_clock(t.screen_with_escapes()) == before; }))
        << "the screen under the window did not come back\n" << t.screen();

    // Space: the same node as the index holds it.
    t.send_key("Space");
    ASSERT_TRUE(t.wait_for(" Position in Nodelist ")) << t.screen();
    rows = t.rows();
    EXPECT_NE(rows[8].find("║ Name -  " + e2e::fit(node.name, 23) + "  Z:N/NODE.p - " + z + ":9999/1.0"), std::string::npos)
        << rows[8];
    EXPECT_NE(rows[9].find("║ Position in Nodelist " + std::to_string(node.node_ref) + " "), std::string::npos) << rows[9];
    EXPECT_GE(node.node_ref, 0x10000000u) << "a node of QMNET.PVT";
    EXPECT_NE(rows[10].find("║ Backward page Refer  " + std::to_string(node.page - 1) + " "), std::string::npos)
        << rows[10];
    EXPECT_NE(rows[11].find("║ Flags in Nodelist Normal      "), std::string::npos) << rows[11];
    t.send_key("Space");
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return without_clock(t.screen_with_escapes()) == before; }))
        << "the screen under the window did not come back\n" << t.screen();

    // An added node: its fields from NODELIST.QMA, its position the whole reference.
    const std::vector<SetEntry> added = set.find([](const SetEntry& e) { return e.net == 2000 && e.node == 999; });
    ASSERT_EQ(added.size(), 1u);
    t.send_key("F3");
    ASSERT_TRUE(t.wait_for(" Enter Net\\Node to search for : ")) << t.screen();
    t.run("2000/999");
    ASSERT_NO_FATAL_FAILURE(expect_index_results(t, set, added));
    t.send_key("Enter");
    ASSERT_TRUE(t.wait_for("║  BBS Name   - Added Demo BBS ")) << t.screen();
    EXPECT_NE(t.screen().find("║  Baud       - 19200 "), std::string::npos) << t.screen();
    t.send_key("Escape");
    ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("BBS Name") == std::string::npos; }));
    t.send_key("Space");
    EXPECT_TRUE(t.wait_for("║ Position in Nodelist 16777216 ")) << t.screen();
    t.send_key("x");  // closes the window and does nothing else
    EXPECT_TRUE(t.wait_until([](const std::string& s) { return s.find("Position in") == std::string::npos; }));
    expect_at_hit(t, set, added[0], "closing the index window with x");
    t.send_key("F10");
    expect_ended(t, 0);
}

// --- help ---

TEST_F(Journey, HelpFromTheMainMenuAndFromThePrintMenu) {
    NodeSet set;
    ASSERT_NO_FATAL_FAILURE(build_small(set));
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start(t, set));
    const std::string main_screen = without_clock(t.screen_with_escapes());

    t.send_key("F1");
    ASSERT_TRUE(t.wait_for("     [ PgDn / esc ]     ")) << t.screen();
    std::string s = t.screen();
    EXPECT_NE(s.find("Quaymail Marlet v2.45c - FidoNet nodelist browser"), std::string::npos) << s;
    EXPECT_NE(s.find("Marlet browses the FidoNet nodelist"), std::string::npos) << s;
    t.send_key("NPage");
    ASSERT_TRUE(t.wait_for(" [ PgUp / PgDn / esc ]  ")) << t.screen();
    EXPECT_TRUE(t.wait_for("║   Ctrl-PgUp - 10 pages up   Ctrl-PgDn - 10 pages down ")) << t.screen();
    EXPECT_EQ(t.screen().find("Marlet browses"), std::string::npos) << "page 0 left behind";
    t.send_keys({"NPage", "NPage"});  // the second stays on the last page
    ASSERT_TRUE(t.wait_for("     [ PgUp / esc ]     ")) << t.screen();
    EXPECT_TRUE(t.wait_for("║   Ins   - Add to Search Buffer ")) << t.screen();
    t.send_keys({"Up", "F1", "q"});  // nothing in help
    t.send_key("PPage");
    ASSERT_TRUE(t.wait_for(" [ PgUp / PgDn / esc ]  ")) << t.screen();
    s = t.screen();
    EXPECT_EQ(s.find("Ins   - Add to Search Buffer"), std::string::npos) << "page 2 left behind\n" << s;
    EXPECT_NE(s.find("║   Home - Top of Nodelist    End   - End of Nodelist "), std::string::npos) << s;
    t.send_key("Escape");
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return without_clock(t.screen_with_escapes()) == main_screen; }))
        << "the main screen did not come back\n" << t.screen();

    // From the print menu, back to the print menu.
    t.send_key("F8");
    ASSERT_TRUE(t.wait_for(" [ Print Menu ] ")) << t.screen();
    const std::string print_screen = without_clock(t.screen_with_escapes());
    t.send_key("F1");
    ASSERT_TRUE(t.wait_for("     [ PgDn / esc ]     ")) << t.screen();
    t.send_key("Escape");
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return without_clock(t.screen_with_escapes()) == print_screen; }))
        << "the print menu did not come back\n" << t.screen();
    EXPECT_NE(t.screen().find("║  f2 - Edit       f4 - Current   f6 - Window    f8 - Net        esc - back    ║"),
              std::string::npos);
    t.send_key("Escape");
    EXPECT_TRUE(t.wait_for(" [ Main Menu ] ")) << t.screen();
    t.send_key("F10");
    expect_ended(t, 0);
}

// --- marking and printing ---

TEST_F(Journey, MarkedNodesPrintWithF3UntilDelEmptiesTheMarks) {
    NodeSet set;
    ASSERT_NO_FATAL_FAILURE(build_demo(set));
    const fs::path printed = dir_ / "printed.txt";
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start(t, set, "MARLET_PRINTER='" + printed.string() + "'"));

    // Ins on the first row, twice on the third: the marks in the order made, repeats kept.
    t.send_key("IC");
    t.send_keys({"Down", "Down"});
    expect_at(t, set, 1, 0, 2, "two Downs");
    t.send_keys({"IC", "IC"});
    t.send_key("NPage");
    expect_at(t, set, 1, 1, 0, "Ins leaves the list alone");
    t.send_key("IC");
    // A node's text as printed: underscores as blanks, its line end as CR LF; in a list a text
    // without a line end of its own (cut at 99 characters) gets one.
    auto printed_text = [&](int slot, bool in_list) {
        std::string text = set.node_text(set.entry(1, slot).node_ref), out;
        if (in_list && text.back() != '\n') text += '\n';
        for (char c : text) {
            if (c == '_') c = ' ';
            if (c == '\n') out += '\r';
            out += c;
        }
        return out;
    };
    const std::string want =
        "\r\n" + printed_text(0, true) + printed_text(2, true) + printed_text(2, true) + printed_text(16, true) + "\r\n";
    t.send_key("F8");
    ASSERT_TRUE(t.wait_for(" [ Print Menu ] ")) << t.screen();
    t.send_key("F3");
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return get_file(printed) == want; }))
        << "printed: [" << get_file(printed) << "]\n   want: [" << want << "]";
    t.send_key("Escape");
    ASSERT_TRUE(t.wait_for(" [ Main Menu ] ")) << t.screen();

    // Del empties the marks: F3 prints nothing at all.
    t.send_key("DC");
    t.send_key("F8");
    ASSERT_TRUE(t.wait_for(" [ Print Menu ] ")) << t.screen();
    t.send_key("F3");
    t.send_key("F4");  // something that does print, to know F3 has been dealt with
    const std::string current = "\r\n" + printed_text(16, false) + "\r\n";
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return get_file(printed) == want + current; }))
        << "printed: [" << get_file(printed) << "]";
    t.send_key("F10");
    expect_ended(t, 0);
    EXPECT_EQ(get_file(printed), want + current);
}

// --- the shell ---

TEST_F(Journey, ShellAndBackRestoresTheScreenExactly) {
    NodeSet set;
    ASSERT_NO_FATAL_FAILURE(build_demo(set));
    // A stand-in command interpreter: shows the terminal modes it was given, waits for a line,
    // leaves it in a marker file and exits.
    const fs::path shell = dir_ / "stand-in-shell";
    const fs::path marker = dir_ / "marker";
    put_file(shell,
             "#!/bin/sh\n"
             "echo \"in the shell: $(stty -a | tr -s ' ;' '\\n\\n' | grep -E '^-?(echo|icanon)$' | tr '\\n' ' ')\"\n"
             "read line\n"
             "echo \"$line\" > '" + marker.string() + "'\n");
    fs::permissions(shell, fs::perms::owner_all);
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start(t, set, "COMSPEC='" + shell.string() + "'"));
    t.send_keys({"NPage", "Down", "Down"});
    expect_at(t, set, 1, 1, 2, "PgDn and two Downs");
    const std::string before = without_clock(t.screen_with_escapes());

    t.send_key("F9");
    ASSERT_TRUE(t.wait_for("in the shell: icanon echo")) << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "0") << "the shell runs on the normal screen";
    EXPECT_EQ(t.screen().find("z:n/n.p"), std::string::npos) << t.screen();
    EXPECT_EQ(t.rows()[0].rfind("in the shell: ", 0), 0u) << "the shell starts on a cleared screen\n" << t.screen();
    t.run("back-to-marlet");
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return without_clock(t.screen_with_escapes()) == before; }))
        << "the screen did not come back as it was\n" << t.screen();
    EXPECT_EQ(get_file(marker), "back-to-marlet\n");
    EXPECT_EQ(t.format("#{alternate_on}"), "1");
    EXPECT_EQ(t.format("#{cursor_flag}"), "0") << "the cursor is shown again";
    t.send_key("Down");
    expect_at(t, set, 1, 1, 3, "Down after the shell");
    t.send_key("F10");
    expect_ended(t, 0, false);
}

// --- the ways out ---

struct Exit {
    const char* name;
    std::vector<const char*> keys;
};

void PrintTo(const Exit& e, std::ostream* os) { *os << e.name; }

class Exits : public Journey, public ::testing::WithParamInterface<Exit> {};

TEST_P(Exits, LeaveTheTerminalAsItWas) {
    NodeSet set;
    ASSERT_NO_FATAL_FAILURE(build_small(set));
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start(t, set));
    for (const char* k : GetParam().keys) {
        t.send_key(k);
        if (std::string(k) == "F8") {
            ASSERT_TRUE(t.wait_for(" [ Print Menu ] ")) << t.screen();
        }
    }
    expect_ended(t, 0);
    EXPECT_EQ(t.screen().find("z:n/n.p"), std::string::npos) << t.screen();
}

INSTANTIATE_TEST_SUITE_P(Keys, Exits,
                         ::testing::Values(Exit{"F10", {"F10"}}, Exit{"x", {"x"}}, Exit{"X", {"X"}},
                                           Exit{"Ctrl_X", {"C-x"}}, Exit{"Alt_X", {"M-x"}},
                                           Exit{"F10_in_the_print_menu", {"F8", "F10"}},
                                           Exit{"x_in_the_print_menu", {"F8", "x"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- start-up failures ---

struct Failure {
    const char* name;
    const char* message;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class StartupFailures : public Journey, public ::testing::WithParamInterface<Failure> {};

TEST_P(StartupFailures, ShowTheErrorBoxAndEndWithStatus1) {
    const std::string name = GetParam().name;
    const fs::path set_dir = dir_ / "set";
    fs::create_directories(set_dir);
    std::string env;
    std::string message = GetParam().message;
    auto qm_sys = [&](const std::string& nodelist_path) {
        qmfiles::QmSys cfg;
        cfg.nodelist_path = nodelist_path;
        put_file(set_dir / "QM.SYS", qmfiles::qm_sys_bytes(cfg));
    };
    if (name == "no_index") {
        qm_sys((dir_ / "empty").string() + "/");
        fs::create_directories(dir_ / "empty");
    } else if (name == "unmapped_drive") {
        qm_sys("C:\\FD\\NODELIST\\");
        env = "MARLET_DRIVE_C=";
    } else if (name == "bad_index_header" || name == "no_nodelist") {
        std::string error;
        ASSERT_TRUE(qmfiles::write_set_from_text(set_dir.string(), qmfiles::crlf("Zone,2,Zone_Two,Europe,Ann,47-1,9600\n"),
                                                 {}, nullptr, &error))
            << error;
        if (name == "bad_index_header") {
            std::string index = get_file(set_dir / "USERLIST.QMX");
            index[12] = 0x24;  // a page size of 1060
            put_file(set_dir / "USERLIST.QMX", index);
        } else {
            fs::remove(set_dir / "NODELIST.001");
            message += set_dir.string() + "/ ";
        }
    }
    TmuxSession t;
    ASSERT_TRUE(t.started());
    // Started from a directory of its own, with nothing of ours on PATH in the first case.
    launch(t, name == "no_qm_sys" ? dir_ / "nowhere" : set_dir, dir_, env);
    ASSERT_TRUE(t.wait_for("[ Error ]")) << t.screen();
    ASSERT_TRUE(t.wait_for(message)) << "want [" << message << "]\n" << t.screen();
    EXPECT_EQ(t.screen().find("z:n/n.p"), std::string::npos) << "a list behind the error box\n" << t.screen();
    t.send_key("Enter");
    expect_ended(t, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, StartupFailures,
    ::testing::Values(Failure{"no_qm_sys", " Couldn't find QM.SYS on the path "},
                      Failure{"no_index", " Couldn't Open Nodelist index file "},
                      Failure{"unmapped_drive", " Couldn't Open Nodelist index file "},
                      Failure{"bad_index_header", " Nodelist index file is not valid "},
                      Failure{"no_nodelist", " No nodelist (NODELIST.nnn) found in "}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a set kept for the mail front-end under DOSBox ---

class DosboxLayout : public Journey, public ::testing::WithParamInterface<bool> {};

// QM.SYS names C:\FD\NODELIST\ and MARLET_DRIVE_C says which directory drive C: is; the names
// are found whatever their case.
TEST_P(DosboxLayout, DriveCAndDosNames) {
    const bool lower_case = GetParam();
    const fs::path drive = dir_ / "dosbox-c";
    const fs::path made = dir_ / "made";
    std::string error;
    ASSERT_TRUE(qmfiles::write_set_from_text(made.string(),
                                             qmfiles::crlf("Zone,2,Zone_Two,Europe,Ann_Alpha,47-1,9600,CM,XA\n"
                                                           ",12,The_Big_Board,Oslo,Cy_Gamma,47-3,9600,V32B\n"),
                                             {}, nullptr, &error))
        << error;
    const fs::path nodelist_dir = drive / (lower_case ? "fd/nodelist" : "FD/NODELIST");
    fs::create_directories(nodelist_dir);
    for (const char* f : {"USERLIST.QMX", "NODELIST.001", "NODELIST.QMX"}) {
        std::string n = f;
        if (lower_case)
            for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fs::copy_file(made / f, nodelist_dir / n);
    }
    qmfiles::QmSys cfg;
    cfg.nodelist_path = "C:\\FD\\NODELIST\\";
    put_file(drive / "QM" / (lower_case ? "qm.sys" : "QM.SYS"), qmfiles::qm_sys_bytes(cfg));
    NodeSet set;
    ASSERT_TRUE(set.load(made, error)) << error;

    TmuxSession t;
    ASSERT_TRUE(t.started());
    launch(t, drive / "QM", dir_, "MARLET_DRIVE_C='" + drive.string() + "'");
    ASSERT_TRUE(t.wait_for("Marlet Nodelist Browser")) << t.screen();
    t.send_key("Escape");
    expect_at(t, set, 1, 0, 0, "starting on drive C:");
    t.send_key("Enter");
    EXPECT_TRUE(t.wait_for("║  BBS Name   - Zone Two ")) << t.screen();
    t.send_key("Escape");  // a key straight after Esc would read as Alt and that key
    EXPECT_TRUE(t.wait_until([](const std::string& s) { return s.find("BBS Name") == std::string::npos; }));
    t.send_key("F10");
    expect_ended(t, 0);
}

INSTANTIATE_TEST_SUITE_P(Names, DosboxLayout, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "lower_case" : "upper_case"); });

}  // namespace
