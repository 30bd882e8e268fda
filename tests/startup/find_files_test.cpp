// Start-up: finding QM.SYS, reading it, choosing and opening the nodelist files, and the ends
// of a run (failures with their error boxes, the exit sequence).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nodelist/index_page.h"
#include "nodelist/node_text.h"
#include "platform/kit.h"
#include "startup/startup.h"
#include "support/harness.h"
#include "writers/qm_files.h"
#include "tables/state.h"

namespace {

// Writes small file sets into the test directory, starts the program on them and checks what it
// leaves behind. The helpers build the bytes of QM.SYS and of the index and put a set on disk.
// Successful starts call find_files() and read the mrl globals and the first node's text; failed
// ones make a whole run and look at the screen. The globals outlive a start, so a test with
// several cases calls reset_state() before it starts again.
constexpr int QM_SYS_SIZE = qmfiles::QM_SYS_SIZE;

// SetUp() points PATH at an empty directory, so no QM.SYS from the machine running the tests can
// be picked up. A test that wants the PATH search sets or extends PATH itself.
class Startup : public mrl::test::Scenario {
protected:
    // QM.SYS with a colour set 0x10..0x1C, the given option byte and nodelist_path.
    static std::string qm_sys(const std::string& nodelist_path, std::uint8_t option = 0x08) {
        qmfiles::QmSys cfg;
        // Every element gets a value of its own, so a set read from a wrong offset shows up as
        // wrong numbers.
        for (int i = 0; i < mrl::COLOURS; ++i) cfg.colours[i] = static_cast<std::uint8_t>(0x10 + i);
        cfg.option_bits = option;
        cfg.nodelist_path = nodelist_path;
        return qmfiles::qm_sys_bytes(cfg);
    }
    // An index of a header page and `pages` full entry pages (slot 0 of page 1 at the raw
    // nodelist's first line), then `tail` bytes; the header carries `page_size`.
    static std::string index(int pages, int tail = 0, std::uint32_t page_size = 1061) {
        std::vector<qmfiles::IndexEntry> entries(std::size_t(pages) * qmfiles::SLOTS);
        // With no entry pages the vector is empty and has no element to name; the index is then
        // its header page alone.
        if (pages > 0) entries[0].name = "Sysop One";
        std::string b = qmfiles::userlist_bytes(entries);
        // The size goes in low byte first: 1061 is 0x0425, so the four bytes are 25 04 00 00.
        for (int i = 0; i < 4; ++i) b[qmfiles::PAGE_SIZE_AT + i] = static_cast<char>(page_size >> (8 * i));
        return b + std::string(tail, 'T');
    }
    // The files of a set in `sub` (relative to dir(); "" for dir() itself).
    void write_lists(const std::string& sub, const std::string& raw_name = "NODELIST.123") {
        // An empty `sub` must not yield "/", which would turn the relative names below into
        // absolute ones.
        const std::string d = sub.empty() ? "" : sub + "/";
        write_file(d + "USERLIST.QMX", index(2));
        // The line ends in CR LF on disk, while get_node() gives it back with a single LF, which
        // is what the tests compare with.
        write_file(d + raw_name, "Board_One,Place,Sysop_One,1-1,9600,CM\r\n");
        write_file(d + "NODELIST.QMX", qmfiles::nodelist_qmx_bytes());
    }
    // A run that fails at start: the key closes the error box; the box must have shown `message`.
    void expect_failed_start(const std::string& message) {
        // The counters are remembered first because a test may come here several times with the
        // same console; only the growth during this run counts.
        const int beeps = console.beeps, presents = console.presents;
        // The key has to be queued before run(), as the error box waits for it inside the run.
        console.key(keys::Enter);
        mrl::test::RunResult r = run();
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.status, 1);
        // last_presented is the last frame shown, with the box still up. kit_screen() is the state
        // after the run, so the same message must be found here and be gone from there.
        EXPECT_TRUE(mrl::test::screen_shows(console.last_presented, message))
            << "error box not shown: \"" << message << "\"";
        EXPECT_TRUE(mrl::test::screen_shows(console.last_presented, "[ Error ]"));
        EXPECT_EQ(console.beeps, beeps + 1);
        EXPECT_GT(console.presents, presents);
        // The box is closed, nothing else is open, the cursor is back.
        EXPECT_EQ(whandle(), 0);
        EXPECT_FALSE(mrl::test::screen_shows(kit_screen(), message));
        EXPECT_TRUE(kit_screen().cursor_visible);
        // A failed start must leave no stream open and no list flag set, however far it got before
        // the failure.
        EXPECT_FALSE(mrl::Qm || mrl::Nd || mrl::QMX || mrl::Pd || mrl::PVT_LST || mrl::ADD_LST);
        EXPECT_EQ(mrl::point_list + mrl::private_list + mrl::nodes_added, 0);
    }
    // Reference 0 is the first line of the raw nodelist, so the text tells which file was chosen
    // and opened. The buffer starts empty, so a read that stores nothing cannot pass for a line.
    static std::string first_node_text() {
        char text[mrl::NODE_TEXT_SIZE] = "";
        mrl::get_node(0, text);
        return text;
    }
    void SetUp() override {
        Scenario::SetUp();
        set_env("PATH", make_dir("empty-path"));
    }
};

TEST_F(Startup, SetInTheCurrentDirectory) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    ASSERT_EQ(mrl::find_files(), 1);
    // The header page is not counted: index(2) is three pages long and gives 2.
    EXPECT_EQ(mrl::MAX_PAGE, 2u);
    EXPECT_EQ(mrl::clock, 8);
    for (int i = 0; i < mrl::COLOURS; ++i) EXPECT_EQ(mrl::qm_colors[i], 0x10 + i) << i;
    EXPECT_TRUE(mrl::Qm && mrl::Nd && mrl::QMX);
    EXPECT_EQ(mrl::point_list + mrl::private_list + mrl::nodes_added, 0);
    EXPECT_FALSE(mrl::Pd || mrl::PVT_LST || mrl::ADD_LST);
    EXPECT_EQ(first_node_text(), "Board_One,Place,Sysop_One,1-1,9600,CM\n");
    // entry_at() looks into the page loaded last, so page 1 has to be loaded before slot 0 is
    // read.
    mrl::get_buffer(1);
    EXPECT_STREQ(mrl::entry_at(0).name, "Sysop One");
}

TEST_F(Startup, CurrentDirectoryBeatsPath) {
    write_file("QM.SYS", qm_sys(path("here") + "/", 0x00));
    write_lists("here");
    const std::string on_path = make_dir("bin");
    // This copy names a directory that holds no set and has the clock bit on, so choosing it would
    // fail the start or give a clock of 8.
    write_file("bin/QM.SYS", qm_sys(path("elsewhere") + "/"));
    prepend_path(on_path);
    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_EQ(mrl::clock, 0);  // the option byte of the current directory's QM.SYS
}

TEST_F(Startup, QmSysFoundAlongPath) {
    write_file("sets/one/QM.SYS", qm_sys(path("sets/one") + "/"));
    write_lists("sets/one");
    // The first PATH directory exists but has no QM.SYS, so the search has to go on to the second.
    set_env("PATH", make_dir("nothing-here") + ":" + path("sets/one"));
    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_EQ(first_node_text(), "Board_One,Place,Sysop_One,1-1,9600,CM\n");
}

TEST_F(Startup, OptionByteSwitchesTheClock) {
    write_lists("");
    // Only bit 0x08 counts, and clock keeps the masked value and not 1: 0xFF gives 8, while 0xF7,
    // every bit but that one, gives 0.
    for (auto [option, clock] : {std::pair{0x08, 8}, {0xFF, 8}, {0x00, 0}, {0xF7, 0}}) {
        mrl::reset_state();
        write_file("QM.SYS", qm_sys("", static_cast<std::uint8_t>(option)));
        ASSERT_EQ(mrl::find_files(), 1);
        EXPECT_EQ(mrl::clock, clock) << std::hex << option;
    }
}

TEST_F(Startup, NodelistDirectoryWithADotInItsName) {
    // The number must come from the extension of the file name. Looking for the first dot in the
    // whole path would stop at NL.NEW and find no digits.
    write_file("QM.SYS", qm_sys(path("NL.NEW") + "/"));
    write_lists("NL.NEW", "NODELIST.216");
    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_EQ(first_node_text(), "Board_One,Place,Sysop_One,1-1,9600,CM\n");
}

TEST_F(Startup, DosNameThroughADrive) {
    write_lists("fd/nodelist");
    set_env("MARLET_DRIVE_C", dir());
    write_file("QM.SYS", qm_sys("C:\\FD\\NODELIST\\"));
    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_EQ(first_node_text(), "Board_One,Place,Sysop_One,1-1,9600,CM\n");
}

TEST_F(Startup, UnmappedDriveCannotOpenTheIndex) {
    write_lists("");
    unset_env("MARLET_DRIVE_Q");
    // QM.SYS itself is found and read; the drive without a mapping first shows when the index is
    // opened, hence that message. The set in the current directory must not be used instead.
    write_file("QM.SYS", qm_sys("Q:\\NODELIST\\"));
    expect_failed_start(" Couldn't Open Nodelist index file ");
}

TEST_F(Startup, UpperCaseNamesFromALowerCasePathAndTheOtherWayRound) {
    // A DOS set copied onto a case-sensitive disk, named in QM.SYS in the other case.
    write_lists("NODELIST");
    write_file("QM.SYS", qm_sys("nodelist/"));
    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_EQ(first_node_text(), "Board_One,Place,Sysop_One,1-1,9600,CM\n");

    mrl::reset_state();
    write_file("lower/userlist.qmx", index(3));
    write_file("lower/nodelist.216", "Lower_Board,P,S,1-2,2400\r\n");
    // A file of no bytes will do here, since the start succeeds with it.
    write_file("lower/nodelist.qmx", "");
    write_file("lower/qmnet.pvt", "Pvt_Board,P,S,1-3,2400\r\n");
    // ... and its QM.SYS, in lower case too, found along PATH.
    std::remove(path("QM.SYS").c_str());
    // The QM.SYS of the first half had to be removed, because the current directory is searched
    // before PATH.
    write_file("etc/qm.sys", qm_sys(path("LOWER") + "/"));
    prepend_path(path("etc"));
    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_EQ(mrl::MAX_PAGE, 3u);
    EXPECT_EQ(mrl::private_list, 1);
    EXPECT_EQ(first_node_text(), "Lower_Board,P,S,1-2,2400\n");
}

TEST_F(Startup, LongPathsAreUsedWhole) {
    // Far past the 67 characters a DOS path could have.
    std::string deep = "a-rather-long-directory-name-for-the-nodelist-files";
    // Three parts of 51 characters and two slashes make 155, before the test directory is put in
    // front.
    deep = deep + "/" + deep + "/" + deep;
    write_lists(deep);
    write_file("QM.SYS", qm_sys(path(deep) + "/"));
    ASSERT_GT(path(deep).size(), 100u);
    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_EQ(first_node_text(), "Board_One,Place,Sysop_One,1-1,9600,CM\n");
}

TEST_F(Startup, PathWithoutNulEndsAtTheEndOfTheRecord) {
    // Bytes 6047-9751 all path: ".//" repeated names the current directory.
    std::string path_field;
    while (path_field.size() < QM_SYS_SIZE - 6047u) path_field += ".//";
    // The field is 9752 - 6047 = 3705 bytes, which is exactly 1235 times ".//", so the last repeat
    // is not cut short.
    ASSERT_EQ(path_field.size(), QM_SYS_SIZE - 6047u);
    write_lists("");
    std::string qm = qm_sys("");
    // Overwriting the whole field leaves no NUL to end the path. Only the record's length can end
    // it, and the bytes appended to the file below would spoil the path if they were read as part
    // of it.
    qm.replace(6047, path_field.size(), path_field);
    write_file("QM.SYS", qm + "trailing bytes that are not read");
    EXPECT_EQ(mrl::find_files(), 1);
}

TEST_F(Startup, ShortQmSysReadsZerosPastItsEnd) {
    write_lists("");
    // Four colours, then the file ends: the rest of the colours are the default set's, the
    // option byte and the path read as zero (no clock, the current directory).
    write_file("QM.SYS", qm_sys("/nowhere/", 0xFF).substr(0, 2060));
    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_EQ(mrl::clock, 0);
    for (int i = 0; i < mrl::COLOURS; ++i)
        EXPECT_EQ(mrl::qm_colors[i], i < 4 ? 0x10 + i : mrl::DEFAULT_COLOURS[static_cast<std::size_t>(i)]) << i;

    // Nothing of the set, or all of it but the last element.
    for (std::size_t size : {std::size_t{0}, std::size_t{2056}, std::size_t{2068}}) {
        SCOPED_TRACE(size);
        mrl::reset_state();
        // The path field starts at byte 6047, beyond each of these cuts, so "/nowhere/" is never
        // in the file and the set in the current directory is used.
        write_file("QM.SYS", qm_sys("/nowhere/", 0xFF).substr(0, size));
        ASSERT_EQ(mrl::find_files(), 1);
        // A colour comes from the file when its byte, 2056 + i, lies inside it. With 2068 bytes
        // that holds for 0 to 11, and element 12 falls back to the default.
        for (std::size_t i = 0; i < std::size_t{mrl::COLOURS}; ++i)
            EXPECT_EQ(mrl::qm_colors[i], 2056 + i < size ? 0x10 + i : mrl::DEFAULT_COLOURS[i]) << i;
    }

    // The path runs to the end of a file cut inside it.
    mrl::reset_state();
    const std::string cut = qm_sys(path("set") + "/");
    write_lists("set");
    // The cut keeps the path and its closing slash but not the NUL after them, so the end of the
    // file has to end the path.
    write_file("QM.SYS", cut.substr(0, 6047 + path("set").size() + 1));
    EXPECT_EQ(mrl::find_files(), 1);
}

TEST_F(Startup, OptionalListsSetTheirFlags) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    write_file("QMPOINT.PVT", "Point,P,S,1-1,2400\r\n");
    write_file("QMNET.PVT", "Net,P,S,1-1,2400\r\n");
    write_file("NODELIST.QMA", std::string(178 * 2, '\0'));
    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_EQ(mrl::point_list, 1);
    EXPECT_EQ(mrl::private_list, 1);
    EXPECT_EQ(mrl::nodes_added, 1);
    EXPECT_TRUE(mrl::Pd && mrl::PVT_LST && mrl::ADD_LST);

    mrl::end_session();
    EXPECT_FALSE(mrl::Qm || mrl::Nd || mrl::Pd || mrl::PVT_LST || mrl::ADD_LST);
    EXPECT_TRUE(mrl::QMX);  // left to the end of the process
}

TEST_F(Startup, EndSessionWithoutOptionalLists) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    ASSERT_EQ(mrl::find_files(), 1);
    // A window is left open on purpose: end_session() has to close it as well as the files, which
    // whandle() being 0 shows.
    wopen(2, 2, 10, 40, BORDER_DOUBLE, 0x1F, 0x17);
    mrl::end_session();
    EXPECT_FALSE(mrl::Qm || mrl::Nd);
    EXPECT_EQ(whandle(), 0);
}

TEST_F(Startup, PageCount) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    struct Case {
        int pages, tail;
        std::uint32_t max_page;
    };
    // Only whole pages after the header count. A tail of 1060 bytes is one short of a page and
    // adds nothing, and an index of the header alone is accepted with 0 pages.
    for (Case c : {Case{4, 100, 4}, Case{0, 0, 0}, Case{1, 1060, 1}, Case{9, 0, 9}}) {
        mrl::reset_state();
        write_file("USERLIST.QMX", index(c.pages, c.tail));
        ASSERT_EQ(mrl::find_files(), 1) << c.pages << "+" << c.tail;
        EXPECT_EQ(mrl::MAX_PAGE, c.max_page) << c.pages << "+" << c.tail;
    }
}

TEST_F(Startup, EmptyNodelistQmxIsEnough) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_TRUE(mrl::QMX);
}

TEST_F(Startup, RawNodelistIsTheFirstEntryWithANumber) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("", "NODELIST.12A");
    // NODELIST.12A is accepted because its extension starts with a number, 12. These are not: QMA
    // and X12 start with a letter, 000 is zero, and the bare name has no extension.
    for (const char* passed_over : {"NODELIST.QMA", "NODELIST.000", "NODELIST", "NODELIST.X12"})
        write_file(passed_over, "Wrong,list\r\n");
    make_dir("NODELIST.999");  // a directory is no entry
    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_EQ(first_node_text(), "Board_One,Place,Sysop_One,1-1,9600,CM\n");
}

TEST_F(Startup, RawNodelistInDirectoryOrder) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("", "NODELIST.293");
    write_file("NODELIST.300", "The_Other,list\r\n");
    write_file("NODELIST.007", "Third,list\r\n");
    std::string first;
    // The order of a directory depends on the file system, so the test asks for it instead of
    // assuming one. All names but NODELIST.QMX have a number above zero here, 007 included, so the
    // first of them is the expected choice.
    for (const std::string& e : find_files_matching("NODELIST.*"))
        if (e != "NODELIST.QMX") {
            first = e;
            break;
        }
    ASSERT_EQ(mrl::find_files(), 1);
    const std::string expected = first == "NODELIST.293"   ? "Board_One,Place,Sysop_One,1-1,9600,CM\n"
                                 : first == "NODELIST.300" ? "The_Other,list\n"
                                                           : "Third,list\n";
    EXPECT_EQ(first_node_text(), expected) << "first entry " << first;
}

TEST_F(Startup, ComspecAtStart) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    const std::string long_comspec = "/opt/" + std::string(300, 'x') + "/sh";
    struct Case {
        const char* comspec;  // nullptr: unset
        const char* shell;
        std::string expected;
    };
    // COMSPEC is taken first and SHELL only when it is unset; with neither, the string is empty.
    // The last case checks that a value of over 300 characters is kept whole.
    for (const Case& c : {Case{"C:\\COMMAND.COM", "/bin/sh", "C:\\COMMAND.COM"}, Case{nullptr, "/bin/zsh", "/bin/zsh"},
                          Case{nullptr, nullptr, ""}, Case{long_comspec.c_str(), nullptr, long_comspec}}) {
        mrl::reset_state();
        c.comspec ? set_env("COMSPEC", c.comspec) : unset_env("COMSPEC");
        c.shell ? set_env("SHELL", c.shell) : unset_env("SHELL");
        ASSERT_EQ(mrl::find_files(), 1);
        EXPECT_EQ(mrl::comspec, c.expected);
    }
}

// --- failed starts: an error box, then status 1 ---

TEST_F(Startup, NoQmSysAnywhere) { expect_failed_start(" Couldn't find QM.SYS on the path "); }

TEST_F(Startup, QmSysThatIsADirectory) {
    // A directory of the right name must not count as the file, so the search ends as if nothing
    // were there.
    make_dir("QM.SYS");
    expect_failed_start(" Couldn't find QM.SYS on the path ");
}

TEST_F(Startup, MissingIndex) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    std::remove(path("USERLIST.QMX").c_str());
    expect_failed_start(" Couldn't Open Nodelist index file ");
}

TEST_F(Startup, MissingNodelistQmx) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    std::remove(path("NODELIST.QMX").c_str());
    expect_failed_start(" Couldn't Open Nodelist.QMX ");
}

TEST_F(Startup, NoRawNodelist) {
    write_file("QM.SYS", qm_sys(path("set") + "/"));
    write_lists("set");
    std::remove(path("set/NODELIST.123").c_str());
    // Number zero is no nodelist, so this file must not save the start; NODELIST.QMX, also still
    // there, must not either.
    write_file("set/NODELIST.000", "Not,a,list\r\n");
    expect_failed_start(" No nodelist (NODELIST.nnn) found in " + path("set") + "/ ");
}

TEST_F(Startup, NoRawNodelistInALongDirectory) {
    // The message keeps within the screen: the directory loses its start, not its end.
    const std::string dir = "sysop/mail/fidonet/nodelists/unpacked-from-a-weekly-archive/zone2/";
    write_file("QM.SYS", qm_sys(dir));
    // write_lists() adds the slash itself, so the one that ends `dir` is taken off.
    write_lists(dir.substr(0, dir.size() - 1));
    std::remove(path(dir + "NODELIST.123").c_str());
    const std::string message = " No nodelist (NODELIST.nnn) found in ..." + dir.substr(dir.size() - 35) + " ";
    // The fixed text is 37 characters, the dots 3, the kept end of the directory 35 and the
    // closing blank 1, which makes 76. The directory is 66 characters long, so its first 31 are
    // lost.
    ASSERT_EQ(message.size(), 76u);
    expect_failed_start(message);
}

TEST_F(Startup, IndexHeaderRefused) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    struct Case {
        std::string bytes;
        const char* what;
    };
    // In the second case the low 16 bits are right and only a higher byte differs, so the check
    // must cover all four bytes. The last three have less than a whole header page.
    for (const Case& c : {Case{index(3, 0, 1060), "page size 1060"}, Case{index(3, 0, 1061 + 0x10000), "high bytes set"},
                          Case{index(0).substr(0, 1060), "header page cut short"}, Case{"", "empty index"},
                          Case{index(0).substr(0, 16), "16 bytes"}}) {
        SCOPED_TRACE(c.what);
        mrl::reset_state();
        videoinit();
        write_file("USERLIST.QMX", c.bytes);
        expect_failed_start(" Nodelist index file is not valid ");
    }
}

TEST_F(Startup, ListThatCannotBeOpened) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    struct Case {
        const char* name;
        const char* message;
    };
    for (const Case& c : {Case{"NODELIST.123", " Couldn't Open Nodelist "},
                          Case{"QMPOINT.PVT", " Couldn't Open QMPOINT.PVT "}, Case{"QMNET.PVT", " Couldn't Open QMNET.PVT "},
                          Case{"NODELIST.QMA", " Couldn't Open NODELIST.QMA "}}) {
        SCOPED_TRACE(c.name);
        mrl::reset_state();
        videoinit();
        const std::string file = write_file(c.name, "x\r\n");
        ASSERT_EQ(::chmod(file.c_str(), 0), 0);
        if (BinaryStream::open(file)) GTEST_SKIP() << "files without permissions can still be read (running as root)";
        expect_failed_start(c.message);
        ::chmod(file.c_str(), 0644);
        // An optional list goes away again so that the next case has only its own. The raw
        // nodelist stays, since a start without one fails for that reason alone.
        if (std::string(c.name) != "NODELIST.123") std::remove(file.c_str());
    }
}

// --- the whole run ---

TEST_F(Startup, SuccessfulRunEndsWithStatusZero) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    console.keys({keys::Esc, keys::F10});  // past the about box, then out
    gotoxy(12, 9);                         // where the shell left the cursor
    mrl::test::RunResult r = run();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(console.beeps, 0);
    EXPECT_EQ(whandle(), 0);
    EXPECT_TRUE(kit_screen().cursor_visible);
    EXPECT_EQ(wherex(), 12);
    // The exit puts the cursor one row above the saved one: saved at 12,9, it ends at 12,8.
    EXPECT_EQ(wherey(), 8);
}

TEST_F(Startup, ExitSequenceRestoresTheCursor) {
    write_file("QM.SYS", qm_sys(""));
    write_lists("");
    struct Case {
        int savex, savey;  // where the program started
        int x, y;          // where the exit leaves the cursor
    };
    // Started on the top row: row 0 is off the screen, so the cursor stays where it was.
    for (Case c : {Case{10, 7, 10, 6}, Case{1, 25, 1, 24}, Case{80, 2, 80, 1}, Case{10, 1, 5, 3}}) {
        SCOPED_TRACE(std::to_string(c.savex) + "," + std::to_string(c.savey));
        mrl::reset_state();
        videoinit();
        // find_files() is called directly here and not through run(), so the test supplies the
        // starting place itself.
        mrl::savex = static_cast<std::int16_t>(c.savex);
        mrl::savey = static_cast<std::int16_t>(c.savey);
        ASSERT_EQ(mrl::find_files(), 1);
        wopen(0, 0, 5, 20, BORDER_DOUBLE, 0x1F, 0x17);
        // This place differs from every saved one, so the top-row case can show that the exit did
        // not move the cursor.
        gotoxy(5, 3);
        hidecur();
        try {
            // Under test the end of the program arrives as a ProgramEnded exception carrying the
            // status, so coming back normally is a failure.
            mrl::exit_sequence();
            ADD_FAILURE() << "exit_sequence returned";
        } catch (const ProgramEnded& e) {
            EXPECT_EQ(e.status, 0);
        }
        EXPECT_EQ(whandle(), 0);
        EXPECT_FALSE(mrl::Qm || mrl::Nd);
        EXPECT_TRUE(kit_screen().cursor_visible);
        EXPECT_EQ(wherex(), c.x);
        EXPECT_EQ(wherey(), c.y);
    }
}

}  // namespace
