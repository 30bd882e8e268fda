// The terminal console in a real terminal (a tmux pane), through the console probe: box
// characters and colours arrive, keys arrive as PC key words, the terminal is restored on every
// way out, and a console without a terminal refuses cleanly.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/processes.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace {

const std::string kProbe = MARLET_BINARY_DIR "/console_probe";

// The SGR parameters of the escape sequences right before `text` on a captured row.
std::set<int> sgr_before(const std::string& row, const std::string& text) {
    std::set<int> params;
    std::size_t at = row.find(text);
    if (at == std::string::npos) return params;
    std::size_t p = at;
    // Walk back over "ESC [ params m" sequences that end right where the text starts.
    while (p > 0 && row[p - 1] == 'm') {
        std::size_t esc = row.rfind("\033[", p - 1);
        if (esc == std::string::npos) break;
        std::stringstream in(row.substr(esc + 2, p - 1 - (esc + 2)));
        for (std::string n; std::getline(in, n, ';');) params.insert(n.empty() ? 0 : std::stoi(n));
        p = esc;
    }
    return params;
}

std::string set_text(const std::set<int>& s) {
    std::string t;
    for (int n : s) t += std::to_string(n) + " ";
    return t;
}

class ConsoleE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed; the terminal end-to-end tests need it";
        ASSERT_TRUE(std::filesystem::exists(kProbe)) << kProbe;
    }

    // Starts the probe in the pane; the shell prints its exit status when it ends.
    static void start_probe(TmuxSession& t, const std::string& env = "") {
        t.run("clear; " + env + " '" + kProbe + "'; echo probe-exit=$?");
        ASSERT_TRUE(t.wait_for("console probe pid")) << t.screen();
    }

    // The key words the probe lists, in order.
    static std::string listed_keys(TmuxSession& t) {
        std::vector<std::string> rows = t.rows();
        std::string keys;
        for (std::size_t r = 10; r < rows.size() && r < 24; ++r) keys += rows[r] + " ";
        if (keys.rfind("keys:", 0) == 0) keys.erase(0, 5);
        std::istringstream in(keys);
        std::string out;
        for (std::string w; in >> w;) out += w + " ";
        return out;
    }

    // Checks that the shell got the terminal back as it was.
    static void expect_restored(TmuxSession& t, int exit_status) {
        std::string ended = "probe-exit=" + std::to_string(exit_status);
        ASSERT_TRUE(t.wait_for(ended)) << t.screen();
        EXPECT_EQ(t.format("#{alternate_on}"), "0") << "still on the alternate screen";
        t.run("echo modes: $(stty -a | tr -s ' ;' '\\n\\n' | grep -E '^-?(echo|icanon)$')");
        EXPECT_TRUE(t.wait_for("modes: icanon echo")) << t.screen();
    }

    static int probe_pid(TmuxSession& t) {
        std::string first = t.rows().at(0);
        return std::atoi(first.substr(first.rfind(' ') + 1).c_str());
    }
};

struct Palette {
    const char* term;
    std::set<int> yellow_on_blue, cyan_on_red, black_on_grey;
};

void PrintTo(const Palette& p, std::ostream* os) { *os << "TERM=" << p.term; }

class ConsoleColours : public ConsoleE2E, public ::testing::WithParamInterface<Palette> {};

TEST_P(ConsoleColours, BoxCharactersAndColoursArrive) {
    const Palette& p = GetParam();
    TmuxSession t(p.term);
    ASSERT_TRUE(t.started());
    start_probe(t);
    std::vector<std::string> rows = t.rows();
    ASSERT_GE(rows.size(), 9u) << t.screen();
    EXPECT_EQ(rows[2], "  ╔════════╗");
    EXPECT_EQ(rows[3], "  ║ inside ║");
    EXPECT_EQ(rows[4], "  ╚════════╝");
    std::vector<std::string> sgr = t.rows(true);
    ASSERT_GE(sgr.size(), 9u);
    EXPECT_EQ(set_text(sgr_before(sgr[6], " yellow on blue")), set_text(p.yellow_on_blue)) << sgr[6];
    EXPECT_EQ(set_text(sgr_before(sgr[7], " light cyan on red")), set_text(p.cyan_on_red)) << sgr[7];
    EXPECT_EQ(set_text(sgr_before(sgr[8], " black on grey")), set_text(p.black_on_grey)) << sgr[8];
    t.send_key("F10");
    expect_restored(t, 0);
}

// PC blue is ANSI 4, PC red ANSI 1, PC cyan ANSI 6, PC brown ANSI 3; bright foregrounds are the
// bright colours on 16-colour terminals and bold on 8-colour ones; without colour the grey bar
// is reverse video.
INSTANTIATE_TEST_SUITE_P(Terminals, ConsoleColours,
                         ::testing::Values(Palette{"tmux-256color", {93, 44}, {96, 41}, {30, 47}},
                                           Palette{"screen", {1, 33, 44}, {1, 36, 41}, {30, 47}},
                                           Palette{"vt100", {1}, {1}, {7}}),
                         [](const auto& info) {
                             std::string n = info.param.term;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// --- every attribute and every character, as the terminal shows them ---

// A cell as tmux holds it: its text and its SGR state.
struct ShownCell {
    std::string text;
    int fg = 39, bg = 49;
    bool bold = false, blink = false, reverse = false;
};

// The cells of rows captured with their escapes (each row goes on in the state the row before
// ended in).
std::vector<std::vector<ShownCell>> shown_cells(const std::vector<std::string>& rows) {
    std::vector<std::vector<ShownCell>> screen;
    ShownCell state;
    for (const std::string& row : rows) {
        std::vector<ShownCell>& cells = screen.emplace_back();
        for (std::size_t i = 0; i < row.size();) {
            if (row[i] == '\033' && i + 1 < row.size() && row[i + 1] == '[') {
                const std::size_t m = row.find('m', i);
                std::stringstream in(row.substr(i + 2, m - i - 2));
                for (std::string n; std::getline(in, n, ';');) {
                    const int p = n.empty() ? 0 : std::stoi(n);
                    if (p == 0) state = ShownCell{};
                    else if (p == 1) state.bold = true;
                    else if (p == 5) state.blink = true;
                    else if (p == 7) state.reverse = true;
                    else if ((p >= 30 && p <= 39) || (p >= 90 && p <= 97)) state.fg = p;
                    else if ((p >= 40 && p <= 49) || (p >= 100 && p <= 107)) state.bg = p;
                }
                i = m + 1;
                continue;
            }
            std::size_t n = 1;
            while (i + n < row.size() && (static_cast<unsigned char>(row[i + n]) & 0xC0) == 0x80) ++n;
            ShownCell c = state;
            c.text = row.substr(i, n);
            cells.push_back(c);
            i += n;
        }
    }
    return screen;
}

std::string described(const ShownCell& c) {
    return "fg " + std::to_string(c.fg) + " bg " + std::to_string(c.bg) + (c.bold ? " bold" : "") +
           (c.blink ? " blink" : "") + (c.reverse ? " reverse" : "");
}

// How light a PC colour looks: green counts most, then red, then blue; bright is lighter.
int lightness(int pc) {
    int l = ((pc & 4) ? 30 : 0) + ((pc & 2) ? 59 : 0) + ((pc & 1) ? 11 : 0);
    return (pc & 8) ? 50 + l / 2 : l / 2;
}

// PC attribute `a` as a terminal of `colours` colours shows it: PC blue, green, cyan, red,
// magenta, brown, grey are ANSI 4, 2, 6, 1, 5, 3, 7; a bright foreground is a bright colour with
// 16, bold with 8 or none; without colour, dark text on a lighter background is reverse video.
ShownCell pc_look(int a, int colours) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int fg = a & 15, bg = (a >> 4) & 7;
    ShownCell c;
    c.blink = (a & 0x80) != 0;
    if (colours == 16) {
        c.fg = ((fg & 8) ? 90 : 30) + ansi[fg & 7];
    } else {
        c.bold = (fg & 8) != 0;
        if (colours == 8) c.fg = 30 + ansi[fg & 7];
    }
    if (colours) c.bg = 40 + ansi[bg];
    if (!colours) c.reverse = lightness(bg) > lightness(fg);
    return c;
}

struct Chart {
    const char* term;
    int colours;
};

void PrintTo(const Chart& c, std::ostream* os) { *os << "TERM=" << c.term; }

class ConsoleChart : public ConsoleE2E, public ::testing::WithParamInterface<Chart> {};

// The probe's chart: the 256 attributes, each cell its attribute's low hex digit, then the 256
// characters of code page 437 in grey.
TEST_P(ConsoleChart, EveryAttributeAndCharacterArrives) {
    const Chart& c = GetParam();
    TmuxSession t(c.term);
    ASSERT_TRUE(t.started());
    t.run("clear; '" + kProbe + "' chart; echo probe-exit=$?");
    ASSERT_TRUE(t.wait_for("console probe pid")) << t.screen();
    const std::vector<std::vector<ShownCell>> rows = shown_cells(t.rows(true));
    ASSERT_GE(rows.size(), 24u);
    for (int a = 0; a < 256; ++a) {
        const std::vector<ShownCell>& cells = rows[static_cast<std::size_t>(12 + a / 32)];
        ASSERT_GT(cells.size(), static_cast<std::size_t>(a % 32)) << "attribute " << a;
        const ShownCell& got = cells[static_cast<std::size_t>(a % 32)];
        const ShownCell want = pc_look(a, c.colours);
        EXPECT_EQ(got.text, std::string(1, "0123456789ABCDEF"[a & 15])) << "attribute " << a;
        EXPECT_EQ(described(got), described(want)) << "attribute " << a;
    }
    for (int ch = 0; ch < 256; ++ch) {
        const std::vector<ShownCell>& cells = rows[static_cast<std::size_t>(20 + ch / 64)];
        std::string want;
        append_cp437_utf8(want, static_cast<std::uint8_t>(ch));
        ASSERT_GT(cells.size(), static_cast<std::size_t>(ch % 64)) << "character " << ch;
        EXPECT_EQ(cells[static_cast<std::size_t>(ch % 64)].text, want) << "character " << ch;
    }
    t.send_key("F10");
    expect_restored(t, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ConsoleChart,
                         ::testing::Values(Chart{"tmux-256color", 16}, Chart{"xterm-256color", 16}, Chart{"xterm", 8},
                                           Chart{"linux", 8}, Chart{"vt100", 0}),
                         [](const auto& info) {
                             std::string n = info.param.term;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

struct KeyCase {
    const char* tmux_key;
    const char* word;
};

// Keys both terminal descriptions know (screen lacks Ctrl-PgDn and the application keypad; the
// console knows their xterm sequences itself).
const KeyCase kKeys[] = {
    {"F1", "3B00"},     {"F9", "4300"},    {"C-NPage", "7600"}, {"C-PPage", "8400"}, {"Escape", "011B"},
    {"M-x", "2D00"},    {"M-X", "2D00"},   {"x", "2D78"},       {"X", "2D58"},       {"C-x", "2D18"},
    {"+", "4E2B"},      {"-", "4A2D"},     {"KP+", "4E2B"},     {"KP-", "4A2D"},     {"Enter", "1C0D"},
    {"BSpace", "0E08"}, {"Tab", "0F09"},   {"Space", "3920"},   {"/", "352F"},       {"1", "0231"},
    {"Home", "4700"},   {"Up", "4800"},    {"PPage", "4900"},   {"End", "4F00"},     {"Down", "5000"},
    {"NPage", "5100"},  {"IC", "5200"},    {"DC", "5300"},      {"Left", "4B00"},    {"Right", "4D00"},
    {"Escape", "011B"},
};

class ConsoleKeys : public ConsoleE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConsoleKeys, KeysArriveAsPcKeyWords) {
    TmuxSession t(GetParam());
    ASSERT_TRUE(t.started());
    start_probe(t);
    std::string want;
    for (const KeyCase& k : kKeys) {
        t.send_key(k.tmux_key);
        want += std::string(k.word) + " ";
        // Wait for this key's word before the next key, so that Esc is never glued to it.
        EXPECT_TRUE(t.wait_until([&](const std::string&) { return listed_keys(t) == want; }, 5000))
            << "after key " << k.tmux_key << " want " << k.word << "; listed: " << listed_keys(t);
        if (listed_keys(t) != want) break;
    }
    // The probe waited for each key in wait_for_input(60 s) and never woke without one.
    EXPECT_EQ(t.rows().at(24), "idle wake-ups without a key: 0");
    t.send_key("F10");
    expect_restored(t, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ConsoleKeys, ::testing::Values("tmux-256color", "screen", "vt100"),
                         [](const auto& info) { std::string n = info.param; return n == "tmux-256color" ? std::string("tmux_256color") : n; });

TEST_F(ConsoleE2E, ShiftedFunctionKeysHaveTheirOwnCodes) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start_probe(t);
    t.send_keys({"S-F1", "S-F10"});
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return listed_keys(t) == "5400 5D00 "; }))
        << listed_keys(t);
    t.send_key("F10");
    expect_restored(t, 0);
}

// Shift with a cursor key gives the plain key's word, as on the PC; a key no PC key matches
// (Alt-Up) still arrives, as the key that does nothing, so that it stops a scan.
class ShiftedKeys : public ConsoleE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShiftedKeys, AreThePlainKeysAndUnknownKeysStillArrive) {
    TmuxSession t(GetParam());
    ASSERT_TRUE(t.started());
    start_probe(t);
    t.send_keys({"S-Up", "S-Down", "S-PPage", "S-NPage", "S-Home", "S-End", "S-Left", "S-Right", "M-Up"});
    const std::string want = "4800 5000 4900 5100 4700 4F00 4B00 4D00 0000 ";
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return listed_keys(t) == want; })) << listed_keys(t);
    t.send_key("F10");
    expect_restored(t, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ShiftedKeys, ::testing::Values("tmux-256color", "vt100", "linux"),
                         [](const auto& info) { std::string n = info.param; return n == "tmux-256color" ? std::string("tmux_256color") : n; });

using mrl::test::Ending;

class ConsoleSignals : public ConsoleE2E, public ::testing::WithParamInterface<Ending> {};

TEST_P(ConsoleSignals, SignalRestoresTheTerminal) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start_probe(t);
    int pid = probe_pid(t);
    ASSERT_GT(pid, 0) << t.screen();
    ASSERT_EQ(kill(pid, GetParam().signal), 0);
    expect_restored(t, 128 + GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Endings, ConsoleSignals,
                         ::testing::Values(Ending{SIGINT, "SIGINT"}, Ending{SIGTERM, "SIGTERM"},
                                           Ending{SIGHUP, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleE2E, CtrlCEndsLikeSigint) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start_probe(t);
    t.send_key("C-c");
    expect_restored(t, 128 + SIGINT);
}

TEST_F(ConsoleE2E, SmallTerminalShowsANoticeUntilResized) {
    TmuxSession t("tmux-256color", 60, 20);
    ASSERT_TRUE(t.started());
    t.run("clear; '" + kProbe + "'; echo probe-exit=$?");
    ASSERT_TRUE(t.wait_for("Marlet needs a terminal of at least 80 x 25 (now 60x20)")) << t.screen();
    EXPECT_EQ(t.screen().find("╔"), std::string::npos);
    t.send_key("F1");  // keys still reach the program
    t.resize(80, 25);
    ASSERT_TRUE(t.wait_for("╔════════╗")) << t.screen();
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return listed_keys(t) == "3B00 "; })) << t.screen();
    EXPECT_EQ(t.screen().find("Marlet needs"), std::string::npos);
    t.resize(70, 25);
    EXPECT_TRUE(t.wait_for("(now 70x25)")) << t.screen();
    t.send_key("F10");
    expect_restored(t, 0);
}

TEST_F(ConsoleE2E, SuspendHandsOverANormalTerminalAndResumeRedraws) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    start_probe(t);
    t.send_key("x");
    ASSERT_TRUE(t.wait_for("2D78"));
    t.send_key("F2");
    ASSERT_TRUE(t.wait_for("child waits:")) << t.screen();
    EXPECT_TRUE(t.wait_for("child modes:icanon echo")) << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "0");
    t.send_key("Enter");  // the child's read ends
    ASSERT_TRUE(t.wait_for("╔════════╗")) << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "1");
    EXPECT_TRUE(t.wait_for("keys: 2D78")) << t.screen();
    EXPECT_EQ(t.screen().find("child"), std::string::npos) << "the screen was not redrawn whole";
    t.send_key("F10");
    expect_restored(t, 0);
}

struct Refusal {
    const char* env;
    const char* redirect;
    const char* message;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << "'" << r.env << "'" << r.redirect; }

class ConsoleRefuses : public ConsoleE2E, public ::testing::WithParamInterface<Refusal> {};

// A terminal that cannot do the job gets one clear line and exit status 1, never a screen:
// nothing was cleared or switched, so the marker before the run still stands above the line.
TEST_P(ConsoleRefuses, TerminalsThatCannotServe) {
    const Refusal& r = GetParam();
    TmuxSession t;
    ASSERT_TRUE(t.started());
    t.run("clear; echo start-of-run; " + std::string(r.env) + " '" + kProbe + "'" + r.redirect +
          "; echo probe-exit=$?");
    // The typed command holds "probe-exit=$?" itself: wait for the row the shell prints.
    ASSERT_TRUE(t.wait_until([](const std::string& s) {
        std::size_t at = s.find("\nprobe-exit=");
        return at != std::string::npos && std::isdigit(static_cast<unsigned char>(s[at + 12]));
    })) << t.screen();
    std::vector<std::string> rows = t.rows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "start-of-run") << t.screen();
    EXPECT_EQ(rows[1], std::string("console_probe: ") + r.message) << t.screen();
    EXPECT_EQ(rows[2], "probe-exit=1") << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ConsoleRefuses,
    ::testing::Values(Refusal{"TERM=dumb", "", "the terminal \"dumb\" (TERM) cannot move the cursor"},
                      Refusal{"TERM=no-such-terminal", "", "the terminal type \"no-such-terminal\" (TERM) is not known here"},
                      Refusal{"TERM=", "", "the terminal type is not set (TERM)"},
                      Refusal{"", " >/dev/null", "standard output is not a terminal"},
                      Refusal{"", " </dev/null", "standard input is not a terminal"}),
    [](const auto& info) { return std::to_string(info.index); });

// No tmux needed: without a terminal on standard input the console refuses, with one line on
// standard error and nothing on standard output.
TEST(ConsoleWithoutTerminal, RefusesWithOneLineAndStatus1) {
    ASSERT_TRUE(std::filesystem::exists(kProbe)) << kProbe;
    const mrl::test::TempDir made("marlet-e2e");
    ASSERT_FALSE(made.path().empty());
    const std::filesystem::path dir = made.path();
    std::string cmd = "'" + kProbe + "' </dev/null >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    int ws = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 1);
    std::ifstream err(dir / "err");
    std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "console_probe: standard input is not a terminal\n");
    EXPECT_EQ(std::filesystem::file_size(dir / "out"), 0u);
}

}  // namespace
