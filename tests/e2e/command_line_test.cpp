// The two options of the built programs: --help and --version answer on standard output and
// leave with status 0 without needing or touching a terminal; every other argument is ignored.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const std::string kMarlet = MARLET_BINARY_DIR "/marlet";
const std::string kMarlet286 = MARLET_BINARY_DIR "/marlet286";

struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs `args` by /bin/sh with standard input from /dev/null and standard output and error into
// files: no terminal anywhere.
Ran run_without_terminal(const std::string& args) {
    Ran r;
    const mrl::test::TempDir made("marlet-cli");
    if (made.path().empty()) return r;
    const fs::path dir = made.path();
    std::string cmd = args + " </dev/null >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    int ws = std::system(cmd.c_str());
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    r.out = slurp(dir / "out");
    r.err = slurp(dir / "err");
    return r;
}

TEST(CommandLine, VersionPrintsTheVersionText) {
    Ran r = run_without_terminal("'" + kMarlet + "' --version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Quaymail Marlet v2.45c 8088\n");
    EXPECT_EQ(r.err, "");
    r = run_without_terminal("'" + kMarlet286 + "' --version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Quaymail Marlet v2.45c 80286\n");
}

TEST(CommandLine, HelpTellsWhatItIsHowItFindsItsFilesTheEnvironmentAndTheKeys) {
    Ran r = run_without_terminal("'" + kMarlet + "' --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("usage: marlet [--help | --version]\n\n", 0), 0u) << r.out;
    for (const char* says : {"FidoNet nodelist", "Quaymail", "QM.SYS is sought in the current directory, then along PATH",
                             "USERLIST.QMX", "NODELIST.nnn", "NODELIST.QMX", "QMNET.PVT", "QMPOINT.PVT", "NODELIST.QMA",
                             "marlet-mkindex", "\n  PATH ", "\n  MARLET_DRIVE_C .. MARLET_DRIVE_Z\n",
                             "\n  COMSPEC          the command line F9 runs, through /bin/sh -c;",
                             "\n  MARLET_PRINTER ", "\n  MARLET_MODERN ", "\n  TERM, LANG ", "80 x 25", "Ctrl-PgDn", "F7 sysop", "F10, Alt-X, x",
                             "others are ignored", "man marlet"})
        EXPECT_NE(r.out.find(says), std::string::npos) << "no \"" << says << "\" in\n" << r.out;
    EXPECT_EQ(r.out.find('\033'), std::string::npos) << "escape sequences in the help";
    std::size_t start = 0;
    for (std::size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1)
        EXPECT_LE(nl - start, 79u) << "a line wider than the terminal: " << r.out.substr(start, nl - start);
    // marlet286 names itself.
    r = run_without_terminal("'" + kMarlet286 + "' --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: marlet286 [--help | --version]\n", 0), 0u) << r.out;
}

TEST(CommandLine, TheOptionsAmongOtherArguments) {
    Ran r = run_without_terminal("'" + kMarlet + "' some words --version --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Quaymail Marlet v2.45c 8088\n");
}

// Anything else is no option: the program starts, and here it meets no terminal.
TEST(CommandLine, OtherArgumentsAreIgnored) {
    for (const char* args : {"-h", "-V", "--colour", "--help=all", "help"}) {
        Ran r = run_without_terminal("'" + kMarlet + "' " + args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err, "marlet: standard input is not a terminal\n") << args;
    }
}

// In a terminal: the answer is printed where the shell's output goes, the screen is not
// cleared or switched, and the shell's terminal stays as it was.
TEST(CommandLine, HelpInATerminalLeavesTheScreenAlone) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed; the terminal journeys need it";
    TmuxSession t;
    ASSERT_TRUE(t.started());
    t.run("clear; echo start-of-run; '" + kMarlet + "' --help | head -1; '" + kMarlet + "' --version; echo status=$?");
    ASSERT_TRUE(t.wait_for("\nstatus=0")) << t.screen();
    std::vector<std::string> rows = t.rows();
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[0], "start-of-run");
    EXPECT_EQ(rows[1], "usage: marlet [--help | --version]");
    EXPECT_EQ(rows[2], "Quaymail Marlet v2.45c 8088");
    EXPECT_EQ(rows[3], "status=0");
    EXPECT_EQ(t.format("#{alternate_on}"), "0");
}

}  // namespace
