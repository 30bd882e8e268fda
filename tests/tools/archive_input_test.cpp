// Lists as they arrive: plain files and archives told by their first bytes, the member chosen,
// archives libarchive reads and those left to an unpacker on PATH.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/archive_input.h"
#include "tools/tool_support.h"

using namespace files_test;
using namespace tool_test;
namespace fs = std::filesystem;

namespace {

// Turns list files on disk into bytes, a name and a day number, and checks each step. Two tests
// feed tables to archive_kind and choose_member; the ArchiveInput tests put archives and plain
// files in a TempDir, call read_list_input and look at the ListInput, too_big and error it fills.
// small_list is the list those tests expect back: its header states day 233, so list_number can
// reach 233 from the header when a name carries no number. The last test runs marlet-mkindex
// itself on archives and compares the files it makes.
const std::string small_list = ";A Test list -- Day number 233 : 00000\r\nZone,1337,Zone,Here,A_B,1-1,9600\r\n";

// The none cases matter as much as the matches: "BZh is no bzip2" and "PK is a place" begin with
// the letters of a real signature but lack the bytes that must follow, and a lone Ctrl-Z must not
// pass for ARC, whose marker starts with the same byte.
TEST(ArchiveKind, ToldByFirstBytesOnly) {
    struct Case {
        // A std::string, so that a NUL can be part of the input. An entry that passes a length
        // keeps its NULs, while one made from a bare literal ends before its first NUL: the Rar!
        // entry is six bytes long.
        std::string bytes;
        tools::ArchiveKind kind;
    } cases[] = {
        {"PK\x03\x04rest", tools::ArchiveKind::zip},
        {"PK\x05\x06", tools::ArchiveKind::zip},
        {"Rar!\x1A\x07\x00", tools::ArchiveKind::rar},
        {std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8), tools::ArchiveKind::seven_zip},
        {"\x60\xEA\x10\x00", tools::ArchiveKind::arj},
        {"xx-lh5-rest", tools::ArchiveKind::lha},
        {"xx-lz4-rest", tools::ArchiveKind::lha},
        {std::string("\x1A\x08NODELIST.233\0", 15) + std::string(20, '\0'), tools::ArchiveKind::arc},
        {"\x1F\x8B\x08\x00", tools::ArchiveKind::gzip},
        {"BZh91AY&SY", tools::ArchiveKind::bzip2},
        {std::string("\xFD" "7zXZ\0\0\x04", 8), tools::ArchiveKind::xz},
        {std::string(257, '\0') + "ustar\0" + "00", tools::ArchiveKind::tar},
        {"BZh is no bzip2", tools::ArchiveKind::none},
        {";A FidoNet Nodelist for Friday", tools::ArchiveKind::none},
        {"\x1A", tools::ArchiveKind::none},  // an empty list ended by Ctrl-Z
        {"PK is a place", tools::ArchiveKind::none},
        {"", tools::ArchiveKind::none},
    };
    for (const auto& c : cases) EXPECT_EQ(tools::archive_kind(c.bytes), c.kind) << c.bytes;
}

// A lone file is taken whatever its name. Among several, exactly one may have a three-digit
// extension: README and NODELIST.362 give index 1, NODELIST.362 with NODEDIFF.003 is refused as
// ambiguous, and the two digits of NODELIST.36 do not count. Neither case nor a directory part
// matters, and the name need not match the archive's, as Z1DAILY.123 in DAILY.ZIP shows.
TEST(ArchiveMember, TheOnlyFileOrTheOneNamedAsAList) {
    struct Case {
        std::vector<std::string> names;
        const char* archive;
        int chosen;  // -1: refused
        const char* message;
    } cases[] = {
        {{"anything.txt"}, "X.ZIP", 0, ""},
        {{"README", "NODELIST.362"}, "NODELIST.Z62", 1, ""},
        {{"nodediff.003", "FILE_ID.DIZ"}, "NODEDIFF.Z03", 0, ""},
        {{"info.txt", "tqwnet.233"}, "/in/TQWNET.Z33", 1, ""},
        {{"info.txt", "Z1DAILY.123"}, "DAILY.ZIP", 1, ""},
        {{"info.txt", "sub/dir/NODELIST.123"}, "N.ZIP", 1, ""},
        {{"NODELIST.362", "NODEDIFF.003"}, "BOTH.ZIP", -1, "BOTH.ZIP holds several lists: NODELIST.362, NODEDIFF.003"},
        {{"a.txt", "b.txt"}, "X.ZIP", -1, "X.ZIP holds no file named as a list or a diff (it holds a.txt, b.txt)"},
        {{"a.txt", "NODELIST.36"}, "X.ZIP", -1, "holds no file named as a list"},
        {{}, "EMPTY.ZIP", -1, "EMPTY.ZIP is an archive without a file in it"},
    };
    for (const auto& c : cases) {
        // No case expects index 99, so a success that never stored its choice fails the comparison
        // below.
        std::size_t chosen = 99;
        std::string error;
        bool ok = tools::choose_member(c.names, c.archive, chosen, error);
        EXPECT_EQ(ok, c.chosen >= 0) << c.archive << ": " << error;
        if (ok) EXPECT_EQ(chosen, static_cast<std::size_t>(c.chosen)) << c.archive;
        else EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(ArchiveInput, ZipAnd7zReadInMemory) {
    TempDir tmp;
    // The format string is also the extension, so the files are TQWNET.zip and TQWNET.7zip.
    // Neither name holds a day number, so the 233 cannot come from the archive's own name.
    for (const char* format : {"zip", "7zip"}) {
        std::string path = tmp / (std::string("TQWNET.") + format);
        // A member whose name climbs out is only ever read, never written anywhere.
        ASSERT_TRUE(write_archive(path, format, {{"../../readme.txt", "hello"}, {"../x/tqwnet.233", small_list}}));
        tools::ListInput in;
        std::string error;
        bool too_big = false;
        ASSERT_TRUE(tools::read_list_input(path, 1 << 20, in, too_big, error)) << format << ": " << error;
        EXPECT_EQ(in.bytes, small_list) << format;
        // Only the last part of the member's path is kept: "../x/tqwnet.233" becomes "tqwnet.233".
        // input_name then joins the archive's path and this name for messages.
        EXPECT_EQ(in.name, "tqwnet.233") << format;
        EXPECT_EQ(tools::list_number(in), 233u) << format;
        EXPECT_EQ(tools::input_name(in), path + " (tqwnet.233)");
        EXPECT_FALSE(fs::exists(tmp / "readme.txt"));
        // Unpacked relative to the temporary directory, "../x/tqwnet.233" would have made x in its
        // parent, so that is where a stray write would show.
        EXPECT_FALSE(fs::exists(fs::path(tmp.path()).parent_path() / "x"));
        // A member past the limit is refused as it is unpacked, however small the archive.
        std::string bomb = tmp / (std::string("BIG.") + format);
        ASSERT_TRUE(write_archive(bomb, format, {{"NODELIST.100", std::string(200000, ';')}}));
        // 200000 equal bytes pack to less than the 20000 allowed below, so the size of the archive
        // file cannot be what triggers the refusal; the count has to be taken on unpacked bytes.
        ASSERT_LT(fs::file_size(bomb), 20000u);
        EXPECT_FALSE(tools::read_list_input(bomb, 20000, in, too_big, error));
        // too_big tells a list over the limit from other failures, such as a damaged archive,
        // which also return false.
        EXPECT_TRUE(too_big);
        EXPECT_EQ(error, "holds NODELIST.100 of more than 20000 bytes");
    }
    // A member without a number in its name takes the header's day.
    ASSERT_TRUE(write_archive(tmp / "A.ZIP", "zip", {{"nodelist.txt", small_list}}));
    tools::ListInput in;
    std::string error;
    bool too_big = false;
    ASSERT_TRUE(tools::read_list_input(tmp / "A.ZIP", 1 << 20, in, too_big, error)) << error;
    EXPECT_EQ(tools::list_number(in), 233u);
    // A plain file keeps its own extension's number, or 1.
    put_file(tmp / "NODELIST.362", small_list);
    ASSERT_TRUE(tools::read_list_input(tmp / "NODELIST.362", 1 << 20, in, too_big, error)) << error;
    EXPECT_EQ(in.bytes, small_list);
    // The header inside says day 233, so 362 shows that the number in a file's name wins over the
    // header.
    EXPECT_EQ(tools::list_number(in), 362u);
    // The first four bytes are a zip signature, so the file counts as a zip and must fail as one
    // instead of being taken for a plain list.
    put_file(tmp / "DAMAGED.ZIP", "PK\x03\x04 and then nothing of a zip");
    EXPECT_FALSE(tools::read_list_input(tmp / "DAMAGED.ZIP", 1 << 20, in, too_big, error));
    EXPECT_NE(error.find("DAMAGED.ZIP"), std::string::npos) << error;
}

// A "raw" file is one compressed stream, and its list is known by the file's own name without the
// last extension: TQWNET.233.BZ2 gives TQWNET.233. The nodelist.gz case proves it, since the
// writer was given the member name tqwnet.233 and the reader still answers nodelist. A tar has
// real members, so there the member's name is used.
TEST(ArchiveInput, TarAndCompressedFilesAsWebSitesServeThem) {
    TempDir tmp;
    struct Case {
        const char* file;
        const char* format;
        const char* filter;
        const char* member;  // the name the list is known by
    } cases[] = {
        {"tqwnet.tar.gz", "ustar", "gzip", "tqwnet.233"},
        {"TQWNET.TAR", "ustar", nullptr, "tqwnet.233"},
        {"tqwnet.233.gz", "raw", "gzip", "tqwnet.233"},
        {"TQWNET.233.BZ2", "raw", "bzip2", "TQWNET.233"},
        {"tqwnet.233.xz", "raw", "xz", "tqwnet.233"},
        {"nodelist.gz", "raw", "gzip", "nodelist"},  // no number in the name: the header's day
    };
    for (const auto& c : cases) {
        std::string path = tmp / c.file;
        std::vector<std::pair<std::string, std::string>> members = {{"tqwnet.233", small_list}};
        // README goes in first so that a reader which simply took the first member would fail. The
        // string_view makes == compare the text; two char pointers would compare addresses.
        if (std::string_view(c.format) == "ustar") members.insert(members.begin(), {"../README", "not a list"});
        ASSERT_TRUE(write_archive(path, c.format, members, c.filter)) << c.file;
        tools::ListInput in;
        std::string error;
        bool too_big = false;
        ASSERT_TRUE(tools::read_list_input(path, 1 << 20, in, too_big, error)) << c.file << ": " << error;
        EXPECT_EQ(in.bytes, small_list) << c.file;
        EXPECT_EQ(in.name, c.member) << c.file;
        EXPECT_EQ(tools::list_number(in), 233u) << c.file;
        EXPECT_FALSE(fs::exists(fs::path(tmp.path()).parent_path() / "README")) << c.file;
    }
    // A compressed file past the limit is refused as it is unpacked.
    ASSERT_TRUE(write_archive(tmp / "BIG.gz", "raw", {{"x", std::string(200000, ';')}}, "gzip"));
    tools::ListInput in;
    std::string error;
    bool too_big = false;
    EXPECT_FALSE(tools::read_list_input(tmp / "BIG.gz", 20000, in, too_big, error));
    EXPECT_TRUE(too_big);
    // BIG is the file's name without .gz; the "x" handed to the writer does not appear.
    EXPECT_EQ(error, "holds BIG of more than 20000 bytes");
}

TEST(ArchiveInput, ArjThroughAnUnpackerOnPath) {
    if (!on_path("arj")) GTEST_SKIP() << "no arj on PATH (apt-get install arj) to make and unpack an ARJ archive";
    TempDir tmp;
    put_file(tmp / "in/TQWNET.233", small_list);
    put_file(tmp / "in/README", "not a list");
    // The cd keeps directory parts out of the stored names, and the archive is put one level up,
    // outside the directory being packed. The / operator binds tighter than +, so the path is
    // built before it is joined to the command.
    ASSERT_EQ(run("cd " + tmp / "in" + " && arj a -y ../TQWNET.J33 TQWNET.233 README >/dev/null").status, 0);
    tools::ListInput in;
    std::string error;
    bool too_big = false;
    ASSERT_TRUE(tools::read_list_input(tmp / "TQWNET.J33", 1 << 20, in, too_big, error)) << error;
    EXPECT_EQ(in.archive, tools::ArchiveKind::arj);
    EXPECT_EQ(in.bytes, small_list);
    // arj is expected even on a machine that also has 7z or unar, so the order in which unpackers
    // are tried is part of what is checked.
    EXPECT_EQ(in.unpacker, "arj");
    EXPECT_EQ(tools::list_number(in), 233u);
    // Nothing is left of the private directory it was unpacked in.
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        left += e.path().filename().string().rfind("marlet-unpack-", 0) == 0;
    EXPECT_EQ(left, 0u);
}

TEST(ArchiveInput, WithoutAnUnpackerOneLineSaysWhatToInstall) {
    TempDir tmp;
    fs::create_directories(tmp / "empty-bin");
    // PATH names one empty directory, so no unpacker is found even on a machine that has them
    // installed.
    EnvGuard path("PATH", tmp / "empty-bin");
    // An ARC header: marker, method 8 (crunched), name, sizes, then the packed bytes.
    std::string arc = std::string("\x1A\x08", 2) + std::string("NODELIST.233\0", 13) + std::string("\x04\0\0\0", 4) +
                      std::string(10, '\0') + "data" + std::string("\x1A\0", 2);
    put_file(tmp / "NODELIST.A33", arc);
    // Two signature bytes and zeros are enough: the kind is settled by the first bytes, and the
    // missing unpacker ends the call before the contents matter.
    put_file(tmp / "NODELIST.J33", "\x60\xEA" + std::string(40, '\0'));
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"NODELIST.A33", " is an ARC archive, which needs an unpacker on PATH: install nomarch or unar (Debian packages: nomarch or unar)"},
        {"NODELIST.J33", " is an ARJ archive, which needs an unpacker on PATH: install arj, 7z or unar (Debian packages: arj, p7zip-full or unar)"},
    };
    for (const auto& c : cases) {
        tools::ListInput in;
        std::string error;
        bool too_big = false;
        EXPECT_FALSE(tools::read_list_input(tmp / c.file, 1 << 20, in, too_big, error));
        EXPECT_EQ(error, tmp / c.file + c.message);
    }
    // An ARC member named with a path is refused before any unpacker sees it.
    std::string climbing = arc;
    // "../NODELIST1" is 12 characters, exactly as long as "NODELIST.233", so the NUL after the
    // name and every later header field stay at their offsets.
    climbing.replace(2, 12, "../NODELIST1");
    put_file(tmp / "CLIMB.ARC", climbing);
    tools::ListInput in;
    std::string error;
    bool too_big = false;
    EXPECT_FALSE(tools::read_list_input(tmp / "CLIMB.ARC", 1 << 20, in, too_big, error));
    // PATH is still empty here, so two refusals are possible. Getting this message and not the one
    // about installing an unpacker shows that member names are checked first.
    EXPECT_EQ(error, tmp / "CLIMB.ARC" + " is an ARC archive whose member names hold paths; refused");
}

TEST(MkindexArchives, ArchivedListIndexedUnderItsMembersDayAndItsCrcChecked) {
    std::string real = shared_data_dir() + "/TQWNET.233";
    if (!fs::exists(real)) GTEST_SKIP() << "no real nodelists in " << shared_data_dir();
    TempDir tmp;
    std::string list = get_file(real);
    ASSERT_TRUE(write_archive(tmp / "TQWNET.Z33", "zip", {{"tqwnet.233", list}, {"FILE_ID.DIZ", "tqwNet"}}));
    Ran made = run(mkindex + " " + tmp / "TQWNET.Z33" + " " + tmp / "set");
    ASSERT_EQ(made.status, 0) << made.output;
    // The extension .Z33 holds no full day number, so the 233 in the output's name comes from the
    // member tqwnet.233.
    EXPECT_EQ(get_file(tmp / "set/NODELIST.233"), list);
    Ran plain = run(mkindex + " " + real + " " + tmp / "plain");
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(get_file(tmp / "set/USERLIST.QMX"), get_file(tmp / "plain/USERLIST.QMX"));

    // A changed CRC: warned about and indexed; refused with --strict.
    std::string damaged = list;
    // Both strings are 7 characters, so no offset moves. Only the first line changes, which the
    // CRC does not cover, so the computed value stays 18117 while the stated one becomes 42011.
    damaged.replace(damaged.find(": 18117"), 7, ": 42011");
    put_file(tmp / "TQWNET.233", damaged);
    Ran warned = run(mkindex + " " + tmp / "TQWNET.233" + " " + tmp / "warned");
    EXPECT_EQ(warned.status, 0);
    EXPECT_NE(warned.output.find("marlet-mkindex: warning: " + tmp / "TQWNET.233" + ": CRC 18117, the header says 42011\n"),
              std::string::npos)
        << warned.output;
    EXPECT_TRUE(fs::exists(tmp / "warned/USERLIST.QMX"));
    Ran strict = run(mkindex + " --strict " + tmp / "TQWNET.233" + " " + tmp / "strict");
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.output, "marlet-mkindex: " + tmp / "TQWNET.233" +
                                 ": CRC 18117, the header says 42011; refused (--strict), nothing written\n");
    // With --strict the check comes before any output, so not even the directory is made.
    EXPECT_FALSE(fs::exists(tmp / "strict"));
    // A private list in an archive is read the same way; without a CRC in its header it is not warned about.
    ASSERT_TRUE(write_archive(tmp / "PVT.ZIP", "7zip", {{"private.txt", "Host,9999,P,Q,R_S,-Unpublished-,300\r\n"}}));
    // PVT.ZIP was written in 7zip format, so its contents and not its extension must decide how it
    // is read. --strict still passes: the public list's CRC is right, and the private one states
    // none to compare.
    Ran pvt = run(mkindex + " --strict --private " + tmp / "PVT.ZIP" + " " + real + " " + tmp / "pvt");
    EXPECT_EQ(pvt.status, 0) << pvt.output;
    EXPECT_EQ(get_file(tmp / "pvt/QMNET.PVT"), "Host,9999,P,Q,R_S,-Unpublished-,300\r\n");
}

}  // namespace
