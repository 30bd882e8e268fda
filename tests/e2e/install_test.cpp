// cmake --install puts the two builds, the tools and the man pages under a prefix, and what it
// installs runs from there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

// Installs the build tree into a fresh temporary prefix, compares the complete list of files
// there, then runs the programs from the prefix.
TEST(Install, BinariesAndManPagesUnderThePrefix) {
    const mrl::test::TempDir dir("marlet-install");
    ASSERT_FALSE(dir.path().empty());
    const fs::path prefix = dir.path();
    int status = -1;
    // Installing does not build, so the tree in MARLET_BINARY_DIR must already be built when this
    // test runs.
    std::string out = run_command({MARLET_CMAKE_COMMAND, "--install", MARLET_BINARY_DIR, "--prefix", prefix.string()},
                                  &status);
    ASSERT_EQ(status, 0) << out;

    // Paths are kept relative to the prefix, as in "bin/marlet", and directories are left out. The
    // link marlet286.1 leads to a file, so it is listed too. The sets must be equal: an extra file
    // fails the test as much as a missing one, and a newly installed file needs a line in `want`.
    std::set<std::string> installed;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(prefix))
        if (!e.is_directory()) installed.insert(e.path().lexically_relative(prefix).string());
    const std::set<std::string> want = {
        "bin/marlet",
        "bin/marlet286",
        "bin/marlet-mkindex",
        "bin/marlet-update",
        "bin/marlet-sample",
        "share/man/man1/marlet.1",
        "share/man/man1/marlet286.1",
        "share/man/man1/marlet-mkindex.1",
        "share/man/man1/marlet-update.1",
        "share/man/man1/marlet-sample.1",
    };
    EXPECT_EQ(installed, want) << out;
    for (const char* program : {"marlet", "marlet286", "marlet-mkindex", "marlet-update", "marlet-sample"}) {
        struct stat st {};
        ASSERT_EQ(stat((prefix / "bin" / program).c_str(), &st), 0) << program;
        EXPECT_TRUE(st.st_mode & S_IXOTH) << program << " is not executable by all";
    }
    // marlet286 shares the page of marlet.
    EXPECT_TRUE(fs::is_symlink(prefix / "share/man/man1/marlet286.1"));
    // The link holds the bare name, not a path with the prefix in it, so it still resolves when
    // the installed tree is moved.
    EXPECT_EQ(fs::read_symlink(prefix / "share/man/man1/marlet286.1"), "marlet.1");

    EXPECT_EQ(run_command({(prefix / "bin/marlet").string(), "--version"}, &status), "Quaymail Marlet v2.45c 8088\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run_command({(prefix / "bin/marlet286").string(), "--version"}, &status), "Quaymail Marlet v2.45c 80286\n");
    EXPECT_EQ(run_command({(prefix / "bin/marlet-mkindex").string(), "--version"}, &status), "marlet-mkindex 2.45c\n");
    EXPECT_EQ(run_command({(prefix / "bin/marlet-update").string(), "--version"}, &status), "marlet-update 2.45c\n");
    EXPECT_EQ(run_command({(prefix / "bin/marlet-sample").string(), "--version"}, &status), "marlet-sample 2.45c\n");
    fs::remove_all(prefix);
}

}  // namespace

namespace {

// The pages render without a warning from the formatter (where groff is installed).
TEST(ManPages, RenderWithoutWarnings) {
    // Starting at -1 makes a run that never sets a status count as "groff is not installed".
    int status = -1;
    run_command({"groff", "--version"}, &status);
    if (status != 0) GTEST_SKIP() << "groff is not installed; the man pages are not rendered";
    for (const char* page : {"marlet.1", "marlet-mkindex.1", "marlet-update.1", "marlet-sample.1"}) {
        const std::string path = std::string(MARLET_BINARY_DIR) + "/man/" + page;  // as installed
        // -ww turns on all warnings and -z drops the formatted page; with standard error folded
        // into the output, `said` holds nothing but complaints.
        std::string said = run_command({"/bin/sh", "-c", "LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z '" + path + "' 2>&1"},
                                       &status);
        EXPECT_EQ(status, 0) << page;
        EXPECT_EQ(said, "") << page;
        // The options after -P make the terminal driver write plain text, without colour escapes
        // or overstriking, which could otherwise break up the headings sought below.
        std::string text = run_command({"/bin/sh", "-c", "LC_ALL=C.UTF-8 groff -man -Tutf8 -P -cbou '" + path + "' 2>/dev/null"},
                                       &status);
        EXPECT_NE(text.find("SYNOPSIS"), std::string::npos) << page;
        EXPECT_NE(text.find("EXIT STATUS"), std::string::npos) << page;
    }
}

// A file that cannot be opened gives an empty line, in which the caller's search finds nothing, so
// a missing page fails the test.
std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The programs, the tools, the man pages and the package carry the one version text.
TEST(Version, OneTextInProgramsToolsManPagesAndPackage) {
    int status = -1;
    const std::string said = run_command({MARLET_BINARY_DIR "/marlet", "--version"}, &status);
    ASSERT_EQ(status, 0);
    const std::size_t v = said.find(" v");
    ASSERT_NE(v, std::string::npos) << said;
    // The version runs from after " v" to the next blank: in "Quaymail Marlet v2.45c 8088" `v` is
    // 15, the text starts at 17 and the blank is at 22, which leaves the five characters "2.45c".
    const std::string version = said.substr(v + 2, said.find(' ', v + 2) - (v + 2));
    ASSERT_FALSE(version.empty()) << said;
    for (const char* tool : {"marlet-mkindex", "marlet-update", "marlet-sample"})
        EXPECT_EQ(run_command({std::string(MARLET_BINARY_DIR) + "/" + tool, "--version"}, &status),
                  std::string(tool) + " " + version + "\n");
    // The closing quote is part of the search, so a longer version that merely starts with this
    // one does not match.
    for (const char* page : {"marlet.1", "marlet-mkindex.1", "marlet-update.1", "marlet-sample.1"})
        EXPECT_NE(first_line(std::string(MARLET_BINARY_DIR) + "/man/" + page).find("\"Marlet " + version + "\""),
                  std::string::npos)
            << page;
    std::ifstream cpack(MARLET_BINARY_DIR "/CPackConfig.cmake");
    const std::string config((std::istreambuf_iterator<char>(cpack)), {});
    EXPECT_NE(config.find("set(CPACK_PACKAGE_VERSION \"" + version + "\")"), std::string::npos);
}

// With SOURCE_DATE_EPOCH the build date is that day, in __DATE__'s form (the day padded with a
// blank); without it, none is given and the compiler's __DATE__ stands.
TEST(BuildDate, FromSourceDateEpochInTheFormOfDate) {
    const std::string script = std::string(MARLET_SOURCE_DIR) + "/cmake/build_date.cmake";
    struct Case {
        const char* epoch;
        const char* date;
    };
    // The days are counted in UTC. 1734912000 is exactly midnight starting Dec 23, so a zone west
    // of it would give Dec 22; 1700000000 is 22:13:20 on Nov 14, which a zone two hours east would
    // turn into Nov 15. Epoch 0 shows the padding, with two blanks before the 1.
    for (const Case& c : {Case{"0", "Jan  1 1970"}, Case{"1700000000", "Nov 14 2023"}, Case{"1734912000", "Dec 23 2024"}}) {
        int status = -1;
        EXPECT_EQ(run_command({"env", std::string("SOURCE_DATE_EPOCH=") + c.epoch, MARLET_CMAKE_COMMAND, "-P", script}, &status),
                  std::string(c.date) + "\n");
        EXPECT_EQ(status, 0);
    }
    int status = -1;
    // The variable is removed explicitly because the test run may itself have inherited one; the
    // lone newline is an empty date.
    EXPECT_EQ(run_command({"env", "-u", "SOURCE_DATE_EPOCH", MARLET_CMAKE_COMMAND, "-P", script}, &status), "\n");
}

}  // namespace
