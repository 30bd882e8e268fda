// marlet-update on sets marlet-mkindex made: the real weekly diff end to end, hand-made diffs
// for each refusal, full lists, what the set carries over, interrupted runs and the lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/list_header.h"
#include "lib/set_writer.h"
#include "tools/tool_support.h"
#include "writers/qm_files.h"

using namespace files_test;
using namespace tool_test;
namespace fs = std::filesystem;

namespace {

// Every index entry of the raw list points at the system field of a line whose number field is
// the entry's own node (net for a host or region, zone for a zone, point for a point): the set
// browses as marlet reads it.
void expect_browsable(const std::string& dir) {
    std::string list_name;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        // NODELIST.QMX and NODELIST.QMA are set files with the same prefix, so they are ruled out
        // by name; what is left is the numbered raw list, of which a set has one.
        if (tools::is_set_file_name(n) && n.rfind("NODELIST.", 0) == 0 && n != "NODELIST.QMX" && n != "NODELIST.QMA") {
            EXPECT_TRUE(list_name.empty()) << "two lists in " << dir;
            list_name = n;
        }
    }
    // A fatal assertion in a helper returns from the helper alone: the calling test goes on,
    // marked as failed.
    ASSERT_FALSE(list_name.empty());
    std::string list = get_file(dir + "/" + list_name), index = get_file(dir + "/USERLIST.QMX");
    std::size_t entries = 0, wrong = 0;
    // Page 0 is the index's header page and holds no slots, so the walk starts one page in. With
    // pages of 1061 bytes the first slot is at 1061 + 5 = 1066.
    for (std::size_t page = qmfiles::PAGE_SIZE; page + qmfiles::PAGE_SIZE <= index.size(); page += qmfiles::PAGE_SIZE)
        for (std::size_t slot = 0; slot < qmfiles::SLOTS; ++slot) {
            std::size_t at = page + qmfiles::SLOTS_AT + slot * qmfiles::SLOT_SIZE;
            std::uint32_t ref = le32(index, at);
            unsigned type = static_cast<unsigned char>(index[at + qmfiles::TYPE_AT]);
            // Unused slots are filled with zeros. The zone is tested along with the reference, so
            // an entry that has a zone but a zero reference is still checked and not passed over
            // as empty.
            if (ref == 0 && be16(index, at + qmfiles::ADDRESS_AT) == 0) continue;
            // References from RAW_LIMIT up belong to the added, private and point lists and are no
            // offsets into this file.
            if (ref >= qmfiles::RAW_LIMIT) continue;
            ++entries;
            // The reference is the offset of the system field, so the byte before it should be a
            // comma of the same line. Searching back from there finds the end of the line before;
            // finding none means the entry is on the first line.
            std::size_t start = list.rfind('\n', ref - 1);
            start = start == std::string::npos ? 0 : start + 1;
            std::string line = list.substr(start, list.find('\r', start) - start);
            std::size_t c1 = line.find(','), c2 = line.find(',', c1 + 1);
            // The address is four 16-bit numbers, high byte first: zone at 0, net at 2, node at 4,
            // point at 6. The entry's type decides which of them the line's second field has to
            // repeat. A Host line for net 100 has the address 1:100/0, so its number is compared
            // with the net; the node would give 0.
            unsigned want = type == qmfiles::TYPE_ZONE ? be16(index, at + qmfiles::ADDRESS_AT)
                            : type == qmfiles::TYPE_REGION || type == qmfiles::TYPE_HOST ? be16(index, at + qmfiles::ADDRESS_AT + 2)
                            : type == qmfiles::TYPE_POINT ? be16(index, at + qmfiles::ADDRESS_AT + 6)
                                                          : be16(index, at + qmfiles::ADDRESS_AT + 4);
            // For ",1,One,P,..." the commas are at 0 and 2, so the system field starts at start +
            // 3 and the text between the commas is "1". Both must fit: the offset alone could be
            // right on the wrong line, and the number alone could hide a reference into the middle
            // of a field.
            bool ok = c1 != std::string::npos && start + c2 + 1 == ref && line.substr(c1 + 1, c2 - c1 - 1) == std::to_string(want);
            // Every mismatch is counted but just the first three are printed, so a shifted index
            // of thousands of entries doesn't flood the log.
            if (!ok && wrong++ < 3) ADD_FAILURE() << "entry at " << at << " points at \"" << line << "\"";
        }
    // Without this an index with no raw entries would pass, since nothing in it could be wrong.
    EXPECT_GT(entries, 0u);
    EXPECT_EQ(wrong, 0u);
}

bool have_real() { return fs::exists(shared_data_dir() + "/NODEDIFF.003"); }

TEST(UpdateReal, WeeklyDiffAcrossTheNewYearPlainAndZipped) {
    if (!have_real()) GTEST_SKIP() << "no real nodelists in " << shared_data_dir();
    const std::string data = shared_data_dir();
    TempDir tmp;
    ASSERT_TRUE(write_archive(tmp / "NODEDIFF.Z03", "zip", {{"NODEDIFF.003", get_file(data + "/NODEDIFF.003")}}));
    for (const std::string& diff : {data + "/NODEDIFF.003", tmp / "NODEDIFF.Z03"}) {
        // The set is named after the diff's extension, "set-003" or "set-Z03", so the plain and
        // the zipped run each start from a fresh set.
        const std::string set = tmp / ("set-" + fs::path(diff).extension().string().substr(1));
        ASSERT_EQ(run(mkindex + " " + data + "/NODELIST.362 " + set).status, 0);
        Ran r = run(update + " --report " + set + ".report " + set + " " + diff);
        ASSERT_EQ(r.status, 0) << r.output;
        // The CRC is printed with five digits, so 2616 appears as 02616.
        EXPECT_EQ(r.output, "NODELIST.003: 33583 nodes, CRC 02616 ok: 49 added, 165 removed, 303 changed\n");
        EXPECT_FALSE(fs::exists(set + "/NODELIST.362"));
        EXPECT_EQ(tools::nodelist_crc(get_file(set + "/NODELIST.003")), 2616u);
        expect_browsable(set);
        // Exactly the set marlet-mkindex makes from the new list.
        ASSERT_EQ(run(mkindex + " " + set + "/NODELIST.003 " + set + "-fresh").status, 0);
        // The index holds byte offsets into the list, so equal indexes also show that the updated
        // list has its lines where a fresh build finds them.
        EXPECT_EQ(get_file(set + "/USERLIST.QMX"), get_file(set + "-fresh/USERLIST.QMX"));
        std::string report = get_file(set + ".report");
        // The report has one line for each change counted in the output: 49 + 165 + 303 = 517.
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 49 + 165 + 303);
        // The newline in front ties the match to the start of a line, so the text cannot be found
        // inside a longer one.
        EXPECT_NE(report.find("\n~ 1:1/133 phone: 1-954-436-1085 -> 1-954-418-8110\n"), std::string::npos);
        // Applied again (a weekly run that finds no newer diff): nothing to do, and nothing changes.
        auto before = snapshot(set);
        Ran again = run(update + " " + set + " " + diff);
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_EQ(again.output, "marlet-update: " + diff + " was applied already (the set holds NODELIST.003); nothing to do\n");
        EXPECT_EQ(snapshot(set), before);
    }
}

// --- small hand-made lists and diffs ---

std::string with_crc(unsigned day, const std::string& body_lf) {
    // The CRC is part of the first line, so it has to be known before that line can be written.
    // nodelist_crc leaves the first line out of its sum, and so a dummy line "x" in its place
    // gives the same value as the finished list.
    std::string body = qmfiles::crlf(body_lf);
    char d[8];
    // The day takes three digits, 10 becoming "010", as in a real list's first line and in the
    // file's extension.
    std::snprintf(d, sizeof d, "%03u", day);
    return ";A Test Nodelist -- Day number " + std::string(d) + " : " + tools::crc_text(tools::nodelist_crc("x\r\n" + body)) +
           "\r\n" + body;
}

// The constants below are built from each other and are initialised in the order they are defined,
// so week1 and week2 must stay above the headers, and the headers above good_diff. week1 has four
// lines, the first line included, and three nodes.
const std::string week1 = with_crc(10, "Zone,1,Z,P,A_Sysop,1-1,9600\nHost,100,N,P,B_Sysop,1-2,9600\n,1,One,P,C_Sysop,1-3,2400\n");
// Against week1, node 1:100/1 moves from place P to Q and node 1:100/2 is new. The expected "1
// added, 0 removed, 1 changed" in the tests comes from these two edits.
const std::string week2 = with_crc(17, "Zone,1,Z,P,A_Sysop,1-1,9600\nHost,100,N,P,B_Sysop,1-2,9600\n,1,One,Q,C_Sysop,1-3,2400\n,2,Two,P,D_Sysop,1-4,2400\n");
const std::string header1 = std::string(tools::first_line(week1)), header2 = std::string(tools::first_line(week2));
// A diff opens with the old list's first line, which identifies the list it applies to. Then D1
// drops that line, A1 adds the new one, C2 copies the Zone and Host lines, D1 drops the old node
// 1, and A2 adds the changed node 1 and the new node 2. The result is week2 byte for byte.
const std::string good_diff = header1 + "\r\n" +
                              qmfiles::crlf("D1\nA1\n" + header2 + "\nC2\nD1\nA2\n,1,One,Q,C_Sysop,1-3,2400\n,2,Two,P,D_Sysop,1-4,2400\n");

// The set path is built from tmp, so tmp has to be declared first: members are initialised in the
// order of their declaration.
struct SmallSet {
    TempDir tmp;
    std::string set = tmp / "set";
    // extra_args is joined straight to the program's path and so must begin with a blank. The
    // check is an EXPECT because a constructor cannot use the fatal assertions; a set that failed
    // to build shows up here first and then in the test's own checks.
    SmallSet(const std::string& extra_args = "") {
        put_file(tmp / "NODELIST.010", week1);
        Ran r = run(mkindex + extra_args + " " + tmp / "NODELIST.010" + " " + set);
        EXPECT_EQ(r.status, 0) << r.output;
    }
};

TEST(Update, HandMadeDiffAppliedWithItsLineAndReport) {
    SmallSet s;
    put_file(s.tmp / "NODEDIFF.017", good_diff);
    Ran r = run(update + " --report=" + s.tmp / "changes" + " " + s.set + " " + s.tmp / "NODEDIFF.017");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "NODELIST.017: 4 nodes, CRC " + tools::crc_text(*tools::parse_header(header2).crc) +
                            " ok: 1 added, 0 removed, 1 changed\n");
    EXPECT_EQ(get_file(s.set + "/NODELIST.017"), week2);
    EXPECT_FALSE(fs::exists(s.set + "/NODELIST.010"));
    // A changed node is reported by field with its old and new value, an added one with its whole
    // line.
    EXPECT_EQ(get_file(s.tmp / "changes"), "~ 1:100/1 place: P -> Q\n+ 1:100/2 ,2,Two,P,D_Sysop,1-4,2400\n");
    expect_browsable(s.set);
}

TEST(Update, EachRefusalChangesNothing) {
    const std::string cmds = "D1\nA1\n" + header2 + "\nC2\nD1\n";
    struct Case {
        const char* why;
        const char* name;
        std::string diff;
        std::string message;
        // Cases that leave this out get an empty string, and the loop then puts no extra file into
        // the set.
        const char* foreign = "";  // a file put into the set first, one the tools did not write
    } cases[] = {
        {"another list's first line", "NODEDIFF.017", ";A Other -- Day number 010 : 12345\r\n" + qmfiles::crlf("D1\n"),
         "its first line is not the list's first line"},
        {"a copy past the end", "NODEDIFF.017", header1 + "\r\n" + qmfiles::crlf("D1\nA1\n" + header2 + "\nC5\n"),
         "line 5: C5 runs past the end of the list (4 lines)"},
        {"a bad command", "NODEDIFF.017", header1 + "\r\n" + qmfiles::crlf(cmds + "A2x\n"), "line 7: \"A2x\" is not an editing command"},
        {"a wrong CRC", "NODEDIFF.017", header1 + "\r\n" + qmfiles::crlf(cmds + "A1\n,1,One,Q,C_Sysop,1-3,2400\n"),
         "the new list's CRC is "},
        {"a number that disagrees with the day", "NODEDIFF.018", good_diff,
         "its name says day 18, the new list's first line says day 17; nothing changed"},
        {"a member's number disagrees too", "DIFF.ZIP", "", "(NODEDIFF.016): its name says day 16"},
        {"a list that is no list", "NODELIST.020", "just some text\r\n", "no node lines found"},
        // A diff is known by its first line too, not only by its name or a command on its second line.
        {"a diff not named as one, its first command bad", "WEEK.DIF",
         header1 + "\r\n" + qmfiles::crlf("Q1\nA1\n" + header2 + "\nC2\nD1\nA2\n,1,One,Q,C_Sysop,1-3,2400\n,2,Two,P,D_Sysop,1-4,2400\n"),
         "line 2: \"Q1\" is not an editing command"},
        {"a private list the tools did not write", "NODEDIFF.017", good_diff,
         "QMNET.PVT exists and was not written by marlet-mkindex; nothing written (move it away, or make the set again "
         "with marlet-mkindex --force)\n",
         "QMNET.PVT"},
    };
    // Every case gets a set of its own, so a case that wrongly changed something could not affect
    // the next. In the C5 case, D1 has used one of the four lines, so just three are left to copy.
    // In the wrong-CRC case the new first line is week2's but node 2 is missing from the body.
    for (const auto& c : cases) {
        SmallSet s;
        std::string file = s.tmp / c.name;
        // An empty diff text marks the archive case: good_diff is packed as NODEDIFF.016, so the
        // disagreeing number comes from the member's name and not from the archive's.
        if (c.diff.empty()) ASSERT_TRUE(write_archive(file, "zip", {{"NODEDIFF.016", good_diff}}));
        else put_file(file, c.diff);
        if (*c.foreign) put_file(s.set + "/" + c.foreign, "Host,9999,P,Q,R_S,-Unpublished-,300\r\n");
        // Taken after the foreign file is in place, so the comparison also shows that this file
        // was left alone.
        auto before = snapshot(s.set);
        Ran r = run(update + " " + s.set + " " + file);
        // A refused update ends with 1; wrong usage of the command line ends with 2.
        EXPECT_EQ(r.status, 1) << c.why;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.why << ": " << r.output;
        EXPECT_EQ(snapshot(s.set), before) << c.why;
    }
}

TEST(Update, DiffAppliedAlreadyIsPassedOverAndTheNextOneApplied) {
    SmallSet s;
    put_file(s.tmp / "NODEDIFF.017", good_diff);
    ASSERT_EQ(run(update + " " + s.set + " " + s.tmp / "NODEDIFF.017").status, 0);
    const std::string header3 = std::string(tools::first_line(with_crc(24, "Zone,1,Z,P,A_Sysop,1-1,9600\n")));
    const std::string week3 = with_crc(24, "Zone,1,Z,P,A_Sysop,1-1,9600\n");
    // week2 has five lines: D1 drops the first line, C1 keeps the Zone line, and D3 drops the Host
    // line and both nodes, hence "0 added, 3 removed".
    put_file(s.tmp / "NODEDIFF.024", header2 + "\r\n" + qmfiles::crlf("D1\nA1\n" + header3 + "\nC1\nD3\n"));
    auto before = snapshot(s.set);
    Ran dry = run(update + " --dry-run " + s.set + " " + s.tmp / "NODEDIFF.017");
    EXPECT_EQ(dry.status, 0) << dry.output;
    EXPECT_EQ(snapshot(s.set), before);
    // Last week's diff and this week's in one run: the first is passed over, the second applied.
    Ran r = run(update + " " + s.set + " " + s.tmp / "NODEDIFF.017" + " " + s.tmp / "NODEDIFF.024");
    ASSERT_EQ(r.status, 0) << r.output;
    // The whole output is compared, so the order counts: the message for the skipped diff comes
    // before the result of the applied one.
    EXPECT_EQ(r.output, "marlet-update: " + s.tmp / "NODEDIFF.017" + " was applied already (the set holds NODELIST.017); nothing to do\n"
                        "NODELIST.024: 1 nodes, CRC " + tools::crc_text(*tools::parse_header(header3).crc) + " ok: 0 added, 3 removed, 0 changed\n");
    EXPECT_EQ(get_file(s.set + "/NODELIST.024"), week3);
}

TEST(Update, FullListsReplaceTheSetsListWithTheirCrcChecked) {
    SmallSet s;
    // A daily list in an archive, its number from the member's name.
    ASSERT_TRUE(write_archive(s.tmp / "Z1DAILY.Z17", "7zip", {{"Z1DAILY.017", week2}}));
    Ran r = run(update + " " + s.set + " " + s.tmp / "Z1DAILY.Z17");
    ASSERT_EQ(r.status, 0) << r.output;
    // The comparison starts at the first colon, so the name printed before it is not checked here;
    // the next check settles which list was written.
    EXPECT_EQ(r.output.substr(r.output.find(':')), ": 4 nodes, CRC " + tools::crc_text(*tools::parse_header(header2).crc) +
                                                    " ok: 1 added, 0 removed, 1 changed\n");
    EXPECT_EQ(get_file(s.set + "/NODELIST.017"), week2);
    // A CRC that disagrees: a warning, and with --strict a refusal.
    std::string damaged = week1;
    // One digit of a phone number changes and the length stays the same, while the first line
    // keeps the CRC of the intact text, so the two disagree.
    damaged.replace(damaged.find(",1-3,"), 5, ",1-9,");
    put_file(s.tmp / "NODELIST.024", damaged);
    auto before = snapshot(s.set);
    Ran strict = run(update + " --strict " + s.set + " " + s.tmp / "NODELIST.024");
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.output.find("NODELIST.024: CRC "), std::string::npos) << strict.output;
    EXPECT_NE(strict.output.find("; refused (--strict), nothing changed"), std::string::npos) << strict.output;
    EXPECT_EQ(snapshot(s.set), before);
    // The same file passes without --strict. Its first line says day 10 and its name says 024, and
    // the set gets NODELIST.024: for a full list the number comes from the name, whereas a diff
    // with such a disagreement is refused.
    Ran warned = run(update + " " + s.set + " " + s.tmp / "NODELIST.024");
    EXPECT_EQ(warned.status, 0) << warned.output;
    EXPECT_NE(warned.output.find("marlet-update: warning: " + s.tmp / "NODELIST.024" + ": CRC "), std::string::npos);
    EXPECT_NE(warned.output.find("NODELIST.024: 3 nodes, CRC "), std::string::npos) << warned.output;
    // The set held week2 by now. Node 2 is missing from the damaged list, and node 1 differs in
    // both place and phone but counts as one change.
    EXPECT_NE(warned.output.find(" wrong: 0 added, 1 removed, 1 changed\n"), std::string::npos) << warned.output;
    expect_browsable(s.set);
}

TEST(Update, PrivatePointAndAddedListsCarriedOverExactly) {
    TempDir in;
    put_file(in / "private.txt", "Host,9999,Private_Net,Nowhere,Pat_Private,-Unpublished-,300\r\n,1,Secret,Nowhere,Sam_Secret,-,300\r\n");
    put_file(in / "points.txt", "Boss,1:100/1\r\n,1,My_Point,Here,Pete_Point,-Unpublished-,300\r\n");
    put_file(in / "added.txt", "1:100/999 , Added_BBS,Dallas_TX,Ada_Added,1-214-555-0100,9600\n2:2/2.2,P,Q,Zed,1-1,115200\n");
    // The text starts with a blank because it is appended directly to the program's path, here and
    // in SmallSet.
    const std::string extras = " --private " + in / "private.txt" + " --points " + in / "points.txt" + " --added " + in / "added.txt";
    SmallSet s(extras);
    put_file(s.tmp / "NODEDIFF.017", good_diff);
    // The update is not told about the private, point and added lists, so it has to take them from
    // the set.
    Ran r = run(update + " " + s.set + " " + s.tmp / "NODEDIFF.017");
    ASSERT_EQ(r.status, 0) << r.output;
    put_file(in / "NODELIST.017", week2);
    ASSERT_EQ(run(mkindex + extras + " " + in / "NODELIST.017 " + in / "fresh").status, 0);
    // QM.SYS is not compared: it holds the path of its own set's directory, which differs between
    // the two sets.
    for (const char* f : {"NODELIST.017", "USERLIST.QMX", "NODELIST.QMX", "QMNET.PVT", "QMPOINT.PVT", "NODELIST.QMA"})
        EXPECT_EQ(get_file(s.set + "/" + f), get_file(in / ("fresh/" + std::string(f)))) << f;
}

TEST(Update, DryRunWritesNothing) {
    SmallSet s;
    put_file(s.tmp / "NODEDIFF.017", good_diff);
    auto before = snapshot(s.set);
    Ran r = run(update + " --dry-run " + s.set + " " + s.tmp / "NODEDIFF.017");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("NODELIST.017: 4 nodes, CRC "), std::string::npos) << r.output;
    EXPECT_EQ(snapshot(s.set), before);
}

// An index changed by hand after a finished run is no interrupted update: the dry run must not
// send the sysop to a recovery run that then finds nothing to do.
TEST(Update, DryRunAfterAFinishedRunSeesNoInterruptedUpdate) {
    SmallSet s;
    std::string index = get_file(s.set + "/USERLIST.QMX");
    // One flipped bit keeps the index at its old size, so the change can be seen in its content
    // but not in its length.
    index.back() = static_cast<char>(index.back() ^ 1);
    put_file(s.set + "/USERLIST.QMX", index);
    put_file(s.tmp / "NODEDIFF.017", good_diff);
    // The recovery run comes first because the dry run below must agree with it: neither may speak
    // of an interruption here.
    Ran recovery = run(update + " " + s.set);
    EXPECT_EQ(recovery.output.find("interrupted"), std::string::npos) << recovery.output;
    Ran dry = run(update + " --dry-run " + s.set + " " + s.tmp / "NODEDIFF.017");
    EXPECT_EQ(dry.output.find("interrupted update"), std::string::npos) << dry.output;
}

TEST(Update, CommandLine) {
    Ran help = run(update + " --help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match at the start alone, so this checks that the help text begins
    // with the usage line.
    EXPECT_EQ(help.output.rfind("usage: marlet-update [--dry-run] [--report FILE] [--strict] SETDIR [UPDATE...]\n", 0), 0u);
    EXPECT_EQ(run(update + " --version").output, "marlet-update 2.45c\n");
    TempDir tmp;
    struct Case {
        std::string args;
        int status;
        std::string first_line;
    } cases[] = {
        {"", 2, "marlet-update: SETDIR is needed"},
        {" --frob x", 2, "marlet-update: unknown option --frob"},
        {" x --report", 2, "marlet-update: --report needs a file name"},
        {" " + tmp / "none", 1, "marlet-update: cannot open " + tmp / "none" + ": No such file or directory"},
        {" " + tmp.path() + " x", 1, "marlet-update: " + tmp.path() + " is not a set marlet-mkindex made (it has no .marlet-mkindex)"},
    };
    // Status 2 stands for a command line that cannot be used, 1 for a set that cannot be. Just the
    // first line of output is compared, so more text may follow it.
    for (const auto& c : cases) {
        Ran r = run(update + c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.output.substr(0, r.output.find('\n')), c.first_line) << c.args;
    }
    SmallSet s;
    EXPECT_EQ(run(update + " " + s.set).output, "marlet-update: " + s.set + ": nothing to do\n");
}

// Killed at each step of writing the set, the set is the old one or the new one, and the next
// run with no update finishes or undoes it.
TEST(Update, InterruptedAtEachStepRecoveredByTheNextRun) {
    for (const char* step : tools::set_write_steps) {
        SmallSet s;
        put_file(s.tmp / "NODEDIFF.017", good_diff);
        auto old_set = snapshot(s.set);
        // exec makes the shell replace itself with the program, so the SIGKILL is seen as the
        // signal that ended this run. Otherwise a shell could stay in between and report the death
        // as an ordinary exit status.
        Ran killed = run(std::string(tools::SET_KILL_ENV) + "=" + step + " exec " + update + " " + s.set + " " + s.tmp / "NODEDIFF.017");
        EXPECT_EQ(killed.signal, SIGKILL) << step << ": " << killed.output;
        Ran next = run(update + " " + s.set);
        EXPECT_EQ(next.status, 0) << step << ": " << next.output;
        auto after = snapshot(s.set);
        // The outcome is judged after recovery, by which list is there: the new one without the
        // old one means the update was finished. Anything else has to be the old set, which the
        // else branch checks.
        bool is_new = after.count("NODELIST.017") && !after.count("NODELIST.010");
        if (is_new) {
            // Killed once the new index was in place, the set was complete already.
            std::string want = std::string(step) == "index-placed" ? ": nothing to do\n" : "it was finished";
            EXPECT_NE(next.output.find(want), std::string::npos) << step << ": " << next.output;
            EXPECT_EQ(after["NODELIST.017"], week2) << step;
        } else {
            // The manifest is left out on both sides, so it may differ after an undo. The other
            // files must match byte for byte, and a leftover temporary file would fail the
            // comparison too, since the snapshot includes hidden files.
            after.erase(tools::SET_MANIFEST);
            old_set.erase(tools::SET_MANIFEST);
            EXPECT_EQ(after, old_set) << step;
        }
        expect_browsable(s.set);
        // And the update can then be made (or is found made already).
        Ran again = run(update + " " + s.set + " " + s.tmp / "NODEDIFF.017");
        EXPECT_EQ(again.status, 0) << step << ": " << again.output;
        // The two sides must agree: a finished set reports the diff as applied already, and an
        // undone one must not.
        EXPECT_EQ(again.output.find("was applied already") != std::string::npos, is_new) << step << ": " << again.output;
        EXPECT_EQ(get_file(s.set + "/NODELIST.017"), week2) << step;
    }
}

TEST(Update, TwoRunsOnOneSetNeverOverlap) {
    SmallSet s;
    put_file(s.tmp / "NODEDIFF.017", good_diff);
    auto before = snapshot(s.set);
    // The lock is taken on the set's directory itself. O_CLOEXEC matters: a flock lasts until the
    // last copy of its descriptor is closed, so a copy inherited by the program started below
    // would keep the lock after this test closes its own, and the wait would not end.
    int held = ::open(s.set.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The program starts while the lock is held. The redirection at the end sends its error output
    // into the pipe as well, so messages from both streams can be read.
    FILE* p = ::popen((update + " " + s.set + " " + s.tmp / "NODEDIFF.017 2>&1").c_str(), "r");
    ASSERT_TRUE(p);
    char line[512] = {};
    // This read blocks until the program has printed its first line, so the checks that follow run
    // while it is waiting, with no need for a sleep.
    ASSERT_TRUE(std::fgets(line, sizeof line, p));
    EXPECT_EQ(std::string(line), "marlet-update: " + s.set + " is busy with another marlet-update; waiting\n");
    EXPECT_EQ(snapshot(s.set), before);  // it waits without touching the set
    ::close(held);
    // The rest is read up to the end of the output before pclose, so the program can finish
    // writing and its exit status is its own.
    std::string rest;
    while (std::fgets(line, sizeof line, p)) rest += line;
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_NE(rest.find("NODELIST.017: 4 nodes"), std::string::npos) << rest;
}

}  // namespace
