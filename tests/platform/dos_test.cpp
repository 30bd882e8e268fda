// DOS services: name mapping, the PATH search, directory search, streams, the environment,
// running a program and the printer.
#include "platform/dos.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/files_support.h"
#include "platform/scripted_console.h"

using namespace files_test;
namespace fs = std::filesystem;

namespace {

// --- names ---

class PathMapping : public ::testing::Test {
protected:
    // Both sides of every mapping row come from this tree, so the spelling on disk matters: lower,
    // mixed and upper case parts each stand for one way a DOS name can differ from the real one.
    // Nothing here makes MixedCase/Sub or NL.NEW, so put_file has to create missing parent
    // directories.
    void SetUp() override {
        fs::create_directories(tmp / "fd/nodelist");
        put_file(tmp / "fd/nodelist/userlist.qmx", "x");
        put_file(tmp / "MixedCase/Sub/File.TXT", "x");
        put_file(tmp / "NL.NEW/NODELIST.123", "x");
        // README and Readme differ in case alone, so the test needs a file system that tells the
        // two apart; on a case-blind one the second put_file would overwrite the first and the
        // rows for "both" would fail.
        put_file(tmp / "both/README", "x");
        put_file(tmp / "both/Readme", "x");
        // The blank at the end belongs to the directory's real name. It shows that blanks are
        // dropped at the end of the whole path, not at the end of a component inside it.
        fs::create_directories(tmp / "with blank ");
    }
    // GoogleTest builds a new fixture object for each test, so the tests do not see one another's
    // files.
    TempDir tmp;
};

TEST_F(PathMapping, Table) {
    const std::string t = tmp.path();
    // The expected side is a std::string because it is put together at run time from the temporary
    // directory; an empty one means the name has no POSIX counterpart.
    struct Case {
        const char* dos;
        std::string posix;
    } cases[] = {
        {"C:\\FD\\NODELIST\\", t + "/fd/nodelist/"},
        {"C:\\FD\\NODELIST\\USERLIST.QMX", t + "/fd/nodelist/userlist.qmx"},
        {"c:\\fd\\nodelist\\userlist.qmx", t + "/fd/nodelist/userlist.qmx"},
        {"C:FD\\NODELIST\\", t + "/fd/nodelist/"},
        {"C:\\MIXEDCASE\\SUB\\FILE.TXT", t + "/MixedCase/Sub/File.TXT"},
        {"C:\\mixedcase\\sub\\file.txt", t + "/MixedCase/Sub/File.TXT"},
        {"C:\\NL.NEW\\nodelist.123", t + "/NL.NEW/NODELIST.123"},
        // missing components stay as written
        {"C:\\FD\\NODELIST\\QMNET.PVT", t + "/fd/nodelist/QMNET.PVT"},
        {"C:\\NOWHERE\\QM.SYS", t + "/NOWHERE/QM.SYS"},
        // the exact name wins over a case-blind match; among case-blind matches the smallest
        {"C:\\both\\Readme", t + "/both/Readme"},
        {"C:\\both\\readme", t + "/both/README"},
        {"D:\\FD\\NODELIST\\", ""},
        // blank-padded names, as the 12-character file name texts are
        {"C:\\FD\\NODELIST\\USERLIST.QMX   ", t + "/fd/nodelist/userlist.qmx"},
        {"C:\\FD\\NODELIST\\QMNET.PVT   ", t + "/fd/nodelist/QMNET.PVT"},
        {"C:\\with blank \\x", t + "/with blank /x"},
    };
    EnvGuard c("MARLET_DRIVE_C", t);
    // Clears any mapping the tester's own environment may hold, since the D: row expects an empty
    // result.
    EnvGuard d("MARLET_DRIVE_D", nullptr);
    for (const auto& k : cases) EXPECT_EQ(dos_to_posix(k.dos), k.posix) << k.dos;
}

TEST_F(PathMapping, DriveWithoutMappingCannotBeOpened) {
    EnvGuard c("MARLET_DRIVE_C", nullptr);
    EXPECT_EQ(dos_to_posix("C:\\FD\\NODELIST\\"), "");
    // Open must fail along with the mapping, not fall back to a file literally named with the
    // drive letter and backslashes.
    EXPECT_EQ(BinaryStream::open("C:\\FD\\NODELIST\\USERLIST.QMX"), nullptr);
}

TEST_F(PathMapping, PosixPathsAreMatchedToo) {
    const std::string t = tmp.path();
    // A path that starts with a slash needs no drive mapping, yet its components are still matched
    // without regard to case, and the final slash is kept.
    EXPECT_EQ(dos_to_posix(t + "/FD/NodeList/"), t + "/fd/nodelist/");
    EXPECT_EQ(dos_to_posix(t + "/FD/NodeList/USERLIST.QMX"), t + "/fd/nodelist/userlist.qmx");
    CwdGuard here(t);
    // A relative name gives a relative result: the match is made against the current directory,
    // but that directory is not put in front.
    EXPECT_EQ(dos_to_posix("FD\\NODELIST\\USERLIST.QMX"), "fd/nodelist/userlist.qmx");
    EXPECT_EQ(dos_to_posix(""), "");
}

TEST(SearchPath, CurrentDirectoryThenPathInOrder) {
    TempDir tmp;
    for (const char* d : {"cwd", "a", "b", "c"}) fs::create_directories(tmp / d);
    fs::create_directories(tmp / "a/QM.SYS");  // a directory of that name is no file
    put_file(tmp / "b/qm.sys", "b");
    put_file(tmp / "c/QM.SYS", "c");
    CwdGuard here(tmp / "cwd");
    // The / operator binds tighter than +, so this joins three full paths with colons. Directory a
    // comes first to show that its QM.SYS directory is passed over.
    EnvGuard path("PATH", tmp / "a" + ":" + tmp / "b" + ":" + tmp / "c");

    // The order of PATH counts for more than the spelling: qm.sys in b is found before the exactly
    // named QM.SYS in c.
    EXPECT_EQ(searchpath("QM.SYS"), tmp / "b/qm.sys");
    put_file(tmp / "cwd/QM.SYS", "here");
    EXPECT_EQ(get_file(searchpath("QM.SYS")), "here");
    // The current directory's hit must come back as an absolute path, so it stays valid after a
    // change of directory. An empty result would fail here without harm, as index 0 of an empty
    // std::string is a NUL.
    EXPECT_EQ(searchpath("QM.SYS")[0], '/');
    fs::remove(tmp / "cwd/QM.SYS");
    fs::remove(tmp / "b/qm.sys");
    EXPECT_EQ(searchpath("QM.SYS"), tmp / "c/QM.SYS");
    fs::remove(tmp / "c/QM.SYS");
    EXPECT_EQ(searchpath("QM.SYS"), "");
}

TEST(SearchPath, EmptyPathSearchesOnlyTheCurrentDirectory) {
    TempDir tmp;
    put_file(tmp / "elsewhere/QM.SYS", "x");
    CwdGuard here(tmp.path());
    EnvGuard path("PATH", nullptr);
    // The file lies one level below the current directory, so this also shows that the search does
    // not descend.
    EXPECT_EQ(searchpath("QM.SYS"), "");
}

// --- directory search ---

TEST(FindFiles, OrdinaryFilesOnlyInDirectoryOrder) {
    TempDir tmp;
    const std::string dir = tmp / "NL";
    // created in an order unlike both sorted order and (usually) the directory's own order
    for (const char* name : {"NODELIST.300", "nodelist.qmx", "NODELIST.293", "NODELIST", "OTHER.TXT",
                             "NODELIST.QMA", "NODELIST.001", "NODELIST.050", "NODELIST.122"})
        put_file(dir + "/" + name, "x");
    fs::create_directories(dir + "/NODELIST.123");  // a directory: never yielded
    put_file(dir + "/.NODELIST.999", "x");         // hidden

    // OTHER.TXT, the directory and the hidden file are left out. NODELIST stays in, because the
    // pattern NODELIST.* also matches a name with no extension, as on DOS.
    const std::vector<std::string> wanted = {"NODELIST.300", "nodelist.qmx", "NODELIST.293",
                                             "NODELIST",     "NODELIST.QMA", "NODELIST.001",
                                             "NODELIST.050", "NODELIST.122"};
    std::vector<std::string> expected;
    // The directory's order depends on the file system, so the expected list is filtered from a
    // real listing instead of being written down; a sorted result would not do.
    for (const auto& name : readdir_order(dir))
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) expected.push_back(name);
    // Without this check, a listing that missed a file would quietly shorten the expectation.
    ASSERT_EQ(expected.size(), wanted.size());

    EXPECT_EQ(find_files_matching(dir + "/NODELIST.*"), expected);
    EnvGuard c("MARLET_DRIVE_C", tmp.path());
    // The directory part goes through the drive mapping and the case-blind match (nl finds NL),
    // while the results are still bare file names.
    EXPECT_EQ(find_files_matching("C:\\nl\\nodelist.*"), expected);
}

TEST(FindFiles, Patterns) {
    TempDir tmp;
    for (const char* name : {"NODELIST.300", "NODELIST.293", "NODELIST", "nodelist.qmx", "QMPOINT.PVT",
                             "QMNET.PVT", "NL.12", "archive.tar.gz"})
        put_file(tmp / name, "x");
    put_file(tmp / ".profile", "x");
    // Results come in directory order, which differs between file systems, so they are sorted
    // before being compared.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    using V = std::vector<std::string>;
    const std::string d = tmp.path() + "/";
    EXPECT_EQ(sorted(find_files_matching(d + "NODELIST.3*")), V{"NODELIST.300"});
    EXPECT_EQ(sorted(find_files_matching(d + "NODELIST.29?")), V{"NODELIST.293"});
    EXPECT_EQ(sorted(find_files_matching(d + "*.QMX")), V{"nodelist.qmx"});
    EXPECT_EQ(sorted(find_files_matching(d + "qmpoint.pvt")), V{"QMPOINT.PVT"});
    // Blank padding after the pattern is dropped, as it is for mapped names; the next line shows
    // the same after a wildcard.
    EXPECT_EQ(sorted(find_files_matching(d + "QMPOINT.PVT ")), V{"QMPOINT.PVT"});
    EXPECT_EQ(sorted(find_files_matching(d + "NODELIST.3*  ")), V{"NODELIST.300"});
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma between the two names would split the macro argument.
    EXPECT_EQ(sorted(find_files_matching(d + "*.PVT")), (V{"QMNET.PVT", "QMPOINT.PVT"}));
    EXPECT_EQ(sorted(find_files_matching(d + "NL.???")), V{"NL.12"});  // '?' also matches nothing at the end
    EXPECT_EQ(sorted(find_files_matching(d + "*.gz")), V{"archive.tar.gz"});
    // The eight include NODELIST, which has no dot at all, and archive.tar.gz, which has two.
    EXPECT_EQ(find_files_matching(d + "*.*").size(), 8u);  // .profile is hidden
    EXPECT_TRUE(find_files_matching(d + "MISSING.*").empty());
    EXPECT_TRUE(find_files_matching(tmp / "no-such-dir/NODELIST.*").empty());
    EnvGuard q("MARLET_DRIVE_Q", nullptr);
    EXPECT_TRUE(find_files_matching("Q:\\NODELIST.*").empty());
}

TEST(FindFiles, DirectoryWithADotInItsName) {
    TempDir tmp;
    put_file(tmp / "NL.NEW/NODELIST.216", "x");
    EnvGuard c("MARLET_DRIVE_C", tmp.path());
    // The dot in NL.NEW must not be taken for the start of the extension; the pattern begins after
    // the last backslash.
    EXPECT_EQ(find_files_matching("C:\\NL.NEW\\NODELIST.*"), std::vector<std::string>{"NODELIST.216"});
    CwdGuard here(tmp.path());
    // A pattern without a directory part looks in the current directory alone, and NL.NEW there
    // neither matches nor is searched.
    EXPECT_EQ(find_files_matching("NODELIST.*"), std::vector<std::string>{});
    EXPECT_EQ(find_files_matching("NL.NEW\\NODELIST.*"), std::vector<std::string>{"NODELIST.216"});
}

// --- streams ---

std::vector<std::string> all_lines(TextStream& s, int n = 200) {
    std::vector<std::string> lines;
    // A line longer than n - 1 characters comes back in several pieces, since gets also needs room
    // for the closing NUL. Callers with long lines pass a larger n.
    std::vector<char> buf(static_cast<std::size_t>(n));
    while (s.gets(buf.data(), n)) lines.emplace_back(buf.data());
    return lines;
}

TEST(TextStream, DosTextMode) {
    TempDir tmp;
    // The literal is split after \x1A because a hex escape takes in as many hex digits as follow,
    // and the F of FG is one. The Ctrl-Z lies at offset 12, so FG starts at 13.
    const std::string text = "AB\r\nC\rD\r\nE\r\n\x1A" "FG\r\nHI\r\n";
    put_file(tmp / "t.txt", text);
    auto s = TextStream::open(tmp / "t.txt");
    ASSERT_NE(s, nullptr);
    // The size counts raw bytes, here 21, including the CRs and what follows the Ctrl-Z.
    EXPECT_EQ(s->size(), text.size());
    EXPECT_EQ(all_lines(*s), (std::vector<std::string>{"AB\n", "C\rD\n", "E\n"}));
    char buf[100] = "unchanged";
    EXPECT_EQ(s->gets(buf, 100), nullptr);  // Ctrl-Z stays the end

    struct Case {
        std::uint64_t offset;
        const char* line;
    } seeks[] = {{0, "AB\n"}, {1, "B\n"}, {2, "\n"}, {3, "\n"}, {4, "C\rD\n"}, {6, "D\n"}, {9, "E\n"},
                 {13, "FG\n"}};  // past the Ctrl-Z: a position can still be read from
    for (const auto& k : seeks) {
        // Offsets are raw file positions, not counts of translated characters: 2 is the CR and 3
        // the LF of the first line, and either yields an empty line. The seek also has to lift the
        // end reached above.
        ASSERT_TRUE(s->seek(k.offset));
        ASSERT_NE(s->gets(buf, 100), nullptr) << k.offset;
        EXPECT_STREQ(buf, k.line) << k.offset;
    }
    s->seek(text.size());
    EXPECT_EQ(s->gets(buf, 100), nullptr);
    s->seek(text.size() + 1000);
    EXPECT_EQ(s->gets(buf, 100), nullptr);
}

TEST(TextStream, LineCutAfter99Characters) {
    TempDir tmp;
    const std::string line(120, 'x');
    put_file(tmp / "t.txt", "ab," + line + "\r\nnext\r\n");
    auto s = TextStream::open(tmp / "t.txt");
    ASSERT_NE(s, nullptr);
    s->seek(3);
    char buf[100];
    ASSERT_NE(s->gets(buf, 100), nullptr);
    EXPECT_EQ(std::string(buf), std::string(99, 'x'));
    ASSERT_NE(s->gets(buf, 100), nullptr);
    // The 120 characters are cut into 99 and 21; the newline goes with the second piece, and
    // nothing is lost between the calls.
    EXPECT_EQ(std::string(buf), std::string(21, 'x') + "\n");
    ASSERT_NE(s->gets(buf, 100), nullptr);
    EXPECT_STREQ(buf, "next\n");
    // a line of exactly 98 characters and its newline fit
    put_file(tmp / "u.txt", std::string(98, 'y') + "\r\n");
    auto u = TextStream::open(tmp / "u.txt");
    ASSERT_NE(u->gets(buf, 100), nullptr);
    // The CR takes no room in the buffer: 98 characters, one newline and the NUL make exactly 100.
    EXPECT_EQ(std::string(buf), std::string(98, 'y') + "\n");
}

TEST(TextStream, WholeFileScanAcrossBufferBoundaries) {
    TempDir tmp;
    // lines of varying length, so CR LF pairs fall on every kind of buffer boundary, and a
    // lone CR right at the first refill
    std::string text, first(4095, 'a');
    text = first + "\r\n";
    std::vector<std::string> expected = {first + "\n"};
    for (int i = 0; i < 20000; ++i) {
        std::string l = std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), '-');
        // The file then holds CR CR LF: the first CR is kept as text and the second merges with
        // the LF, so the expected line ends in a CR and a newline.
        if (i == 7) l += '\r';  // a lone CR before the CR LF
        text += l + "\r\n";
        expected.push_back(l + "\n");
    }
    put_file(tmp / "big.txt", text + "\x1A");
    auto s = TextStream::open(tmp / "big.txt");
    ASSERT_NE(s, nullptr);
    // 8192 leaves room for the first line of 4095 characters in one piece; with the default of 200
    // it would be cut and the lists would differ.
    EXPECT_EQ(all_lines(*s, 8192), expected);

    // seek back inside and far outside the buffer
    s->seek(4097);
    char buf[100];
    ASSERT_NE(s->gets(buf, 100), nullptr);
    // The first line takes 4095 letters plus CR LF, so offset 4097 is the start of line "0".
    EXPECT_STREQ(buf, "0\n");
    // Searching with the CR LF in front finds the number at the start of a line; adding 2 steps
    // over those two bytes.
    std::size_t at = text.find("\r\n19999") + 2;
    s->seek(at);
    ASSERT_NE(s->gets(buf, 100), nullptr);
    EXPECT_EQ(std::string(buf), expected.back());
    EXPECT_EQ(s->gets(buf, 100), nullptr);
}

TEST(TextStream, LoneCrAtTheEndOfTheFileOrOfTheBuffer) {
    TempDir tmp;
    put_file(tmp / "t.txt", "A\r");
    auto s = TextStream::open(tmp / "t.txt");
    // With no byte after it the CR cannot be half of a CR LF, so it stays, and the last line is
    // returned without a newline.
    EXPECT_EQ(all_lines(*s), std::vector<std::string>{"A\r"});
    // the first read takes 4 KiB: the CR is its last byte, the 'b' comes with the next read
    const std::string first(4095, 'a');
    put_file(tmp / "u.txt", first + "\rb\r\n");
    auto u = TextStream::open(tmp / "u.txt");
    EXPECT_EQ(all_lines(*u, 8192), std::vector<std::string>{first + "\rb\n"});
}

TEST(BinaryStream, ReadSeekSize) {
    TempDir tmp;
    // The explicit length is needed because the data starts with a NUL, which would otherwise end
    // the string at once.
    put_file(tmp / "b.bin", std::string("\x00\x01\x02\x1A\r\n\x06", 7));
    auto s = BinaryStream::open(tmp / "b.bin");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size(), 7u);
    unsigned char buf[16] = {};
    EXPECT_EQ(s->read(buf, 4), 4u);
    EXPECT_EQ(buf[3], 0x1A);
    EXPECT_EQ(s->read(buf, 16), 3u);  // short at the end; Ctrl-Z and CR LF mean nothing here
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "\r\n\x06");
    s->seek(2);
    EXPECT_EQ(s->read(buf, 2), 2u);
    EXPECT_EQ(buf[0], 2);
    s->seek(100);
    EXPECT_EQ(s->read(buf, 2), 0u);
}

TEST(Streams, OpenFailures) {
    TempDir tmp;
    fs::create_directories(tmp / "dir");
    EXPECT_EQ(BinaryStream::open(tmp / "missing"), nullptr);
    EXPECT_EQ(TextStream::open(tmp / "missing"), nullptr);
    // POSIX lets a directory be opened for reading, so a successful open() alone does not make a
    // usable stream; a directory has to be refused separately.
    EXPECT_EQ(BinaryStream::open(tmp / "dir"), nullptr);
    EXPECT_EQ(TextStream::open(tmp / "dir"), nullptr);
    put_file(tmp / "empty", "");
    auto e = TextStream::open(tmp / "EMPTY");  // case-blind
    // An empty file is a valid stream that is at its end from the start, unlike a missing one,
    // which gives null.
    ASSERT_NE(e, nullptr);
    char buf[10];
    EXPECT_EQ(e->gets(buf, 10), nullptr);
    EXPECT_EQ(e->size(), 0u);
}

// --- environment and processes ---

TEST(Environment, CommandInterpreter) {
    {
        EnvGuard c("COMSPEC", "C:\\COMMAND.COM");
        EnvGuard s("SHELL", "/bin/zsh");
        // COMSPEC goes before SHELL and is handed back unchanged, even when it is a DOS path.
        EXPECT_EQ(command_interpreter(), "C:\\COMMAND.COM");
        EXPECT_EQ(env_value("COMSPEC"), "C:\\COMMAND.COM");
    }
    {
        EnvGuard c("COMSPEC", nullptr);
        EnvGuard s("SHELL", "/bin/zsh");
        EXPECT_EQ(command_interpreter(), "/bin/zsh");
        EXPECT_EQ(env_value("COMSPEC"), "");
    }
    {
        EnvGuard c("COMSPEC", nullptr);
        EnvGuard s("SHELL", nullptr);
        EXPECT_EQ(command_interpreter(), "");
    }
    {
        // SHELL names a program; the interpreter is a command line, so an odd name is quoted.
        EnvGuard c("COMSPEC", nullptr);
        EnvGuard s("SHELL", "/opt/my shells/it's-sh");
        // A quote cannot stand inside single quotes, so the text is closed, an escaped quote is
        // added and the text is opened again: it's becomes 'it'\''s'.
        EXPECT_EQ(command_interpreter(), "'/opt/my shells/it'\\''s-sh'");
    }
    {
        EnvGuard c("COMSPEC", "/bin/bash --norc");
        EXPECT_EQ(command_interpreter(), "/bin/bash --norc");
    }
}

TEST(RunCommand, WaitsAndReportsAroundSuspendAndResume) {
    ScriptedConsole con;
    set_console(&con);
    TempDir tmp;
    put_file(tmp / "exit3", "#!/bin/sh\nexit 3\n");
    fs::permissions(tmp / "exit3", fs::perms::owner_all);
    // The script writes its argument count next to itself, found through $0, so the test can tell
    // how the command line was split.
    put_file(tmp / "args", "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/count\"\n");
    fs::permissions(tmp / "args", fs::perms::owner_all);
    // The system directories stay on PATH because the args script itself needs dirname.
    EnvGuard path("PATH", tmp.path() + ":/usr/bin:/bin");

    EXPECT_EQ(run_command_interactive(tmp / "exit3"), 3);
    EXPECT_EQ(run_command_interactive("exit3"), 3);  // along PATH
    EXPECT_EQ(run_command_interactive("args"), 0);
    EXPECT_EQ(get_file(tmp / "count"), "0\n");
    EXPECT_EQ(run_command_interactive("  args one 'two three'"), 0);  // a command line, as on DOS
    EXPECT_EQ(get_file(tmp / "count"), "2\n");
    EXPECT_EQ(run_command_interactive("exec exit3"), 3);  // the shell's own words are its matter
    // The opening quote leaves the first word to the shell, which does start, fails to find the
    // program and returns its usual 127; unquoted, the same path gives -1 below.
    EXPECT_EQ(run_command_interactive("'" + tmp / "missing" + "'"), 127);  // so is quoting
    EXPECT_EQ(con.suspends, 6);
    // A first word that names no program: nothing runs, and the terminal is not handed over.
    for (const std::string& line : {tmp / "missing", tmp / "missing --norc", std::string("no-such-shell -i"),
                                    tmp.path(), tmp / "count", std::string("   ")})
        EXPECT_EQ(run_command_interactive(line), -1) << line;
    EXPECT_EQ(con.suspends, 6);
    // Every suspend so far has had its resume, including those around commands that ended with a
    // non-zero status.
    EXPECT_EQ(con.resumes, 6);
    set_console(nullptr);
}

// --- printer ---

TEST(Printer, FileIsAppendedTo) {
    TempDir tmp;
    EnvGuard p("MARLET_PRINTER", tmp / "lpt1");
    std::string error;
    EXPECT_TRUE(printer_send("one\r\n", error)) << error;
    EXPECT_TRUE(printer_send("two\r\n", error)) << error;
    EXPECT_EQ(get_file(tmp / "lpt1"), "one\r\ntwo\r\n");
}

TEST(Printer, Failures) {
    TempDir tmp;
    // For a file the error is the system's reason. For a command it is the first line written to
    // stderr, without trailing blanks or CR and at most 256 characters long; a silent command is
    // described by its exit status or signal, named without the leading bar.
    struct Case {
        std::string dest;
        std::string error;
    } cases[] = {
        {tmp / "no-dir/lpt1", "cannot open " + tmp / "no-dir/lpt1" + ": No such file or directory"},
        {tmp.path(), "cannot open " + tmp.path() + ": Is a directory"},
        {"|false", "false exited with status 1"},
        // What the command said is the reason; only its first line, however much it says.
        {"|echo out of paper >&2; exit 2", "out of paper"},
        {"|printf 'lp: no such queue \\r\\nsecond line\\n' >&2; exit 1", "lp: no such queue"},
        {"|head -c 3000000 /dev/zero | tr '\\0' x >&2; exit 1", std::string(256, 'x')},
        {"|kill -9 $$", "kill -9 $$ was killed by signal 9"},
        {"|", "MARLET_PRINTER names no command"},
    };
    for (const auto& k : cases) {
        EnvGuard p("MARLET_PRINTER", k.dest);
        std::string error;
        EXPECT_FALSE(printer_send("text\r\n", error)) << k.dest;
        EXPECT_EQ(error, k.error) << k.dest;
    }
}

TEST(Printer, CommandGetsTheBytesOnItsInput) {
    TempDir tmp;
    // The blank after the bar is allowed, and what the command writes to stdout does not make the
    // print a failure. The appending >> is needed because each send runs the command anew.
    EnvGuard p("MARLET_PRINTER", "| cat >> '" + tmp / "out" + "'; echo noise");
    std::string error;
    EXPECT_TRUE(printer_send("a\r\nb\r\n", error)) << error;
    EXPECT_TRUE(printer_send("c\r\n", error)) << error;
    EXPECT_EQ(get_file(tmp / "out"), "a\r\nb\r\nc\r\n");
}

TEST(Printer, CommandThatStopsReadingDoesNotEndTheProgram) {
    // A megabyte does not fit in a pipe: the write meets a closed pipe.
    std::string big(1 << 20, 'x');
    std::string error;
    {
        EnvGuard p("MARLET_PRINTER", "|exec true");
        // The exit status decides: a command that ends well without reading its input counts as
        // printed, even though the write was cut short.
        EXPECT_TRUE(printer_send(big, error)) << error;
    }
    {
        EnvGuard p("MARLET_PRINTER", "|exec false");
        EXPECT_FALSE(printer_send(big, error));
        // The command's own status is reported, not the broken pipe that the write ran into.
        EXPECT_EQ(error, "exec false exited with status 1");
    }
}

TEST(Printer, UnsetMeansTheSpooler) {
    TempDir tmp;
    put_file(tmp / "lp", "#!/bin/sh\ncat > \"$(dirname \"$0\")/spooled\"\necho request id is lp-1\n");
    fs::permissions(tmp / "lp", fs::perms::owner_all);
    EnvGuard path("PATH", tmp.path() + ":/usr/bin:/bin");
    EnvGuard p("MARLET_PRINTER", nullptr);
    std::string error;
    EXPECT_TRUE(printer_send("job\r\n", error)) << error;
    EXPECT_EQ(get_file(tmp / "spooled"), "job\r\n");
}

}  // namespace
