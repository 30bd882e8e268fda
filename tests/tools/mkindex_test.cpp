// marlet-mkindex and marlet-sample: the sets they make from real and synthetic nodelists, and
// their command lines.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "lib/list_header.h"
#include "support/files_support.h"
#include "writers/qm_files.h"
#include "writers/sample_nodelist.h"

using namespace files_test;
namespace fs = std::filesystem;

namespace {

// Checks the index sets made from nodelists and the two programs that make sets and sample lists.
// node_lines splits a raw nodelist without the library's parser, and check_index ties every entry
// of USERLIST.QMX back to one of those lines, so a mistake in the library's parsing cannot confirm
// itself. The same reader counts the nodes of generated lists. The command tests run the built
// programs and compare exit status, output and the files left behind.
struct Line {
    // Byte offset of the line in the raw file. Index entries point into that file, so this is what
    // they are matched by.
    std::size_t start;
    std::vector<std::string> fields;
};

// The node lines of a nodelist as a plain reading sees them: not comments, not blank, before a
// Ctrl-Z.
std::vector<Line> node_lines(const std::string& raw) {
    std::vector<Line> lines;
    // find gives npos when there is no Ctrl-Z, and min turns that into the size of the text.
    std::size_t end = std::min(raw.find('\x1A'), raw.size());
    for (std::size_t pos = 0; pos < end;) {
        std::size_t nl = raw.find('\n', pos);
        // Covers both a last line without a newline, where nl is npos, and a line cut short by the
        // Ctrl-Z.
        std::size_t stop = std::min(nl, end);
        std::string text = raw.substr(pos, stop - pos);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!text.empty() && text[0] != ';') {
            Line l{pos, {}};
            std::size_t p = 0;
            // Stores the piece first and tests for the end afterwards, so empty fields and the
            // text behind the last comma are kept: ",1,A" gives "", "1" and "A". The positions
            // must hold because check_index uses fields by number.
            for (;;) {
                std::size_t c = text.find(',', p);
                l.fields.push_back(text.substr(p, c == std::string::npos ? std::string::npos : c - p));
                if (c == std::string::npos) break;
                p = c + 1;
            }
            lines.push_back(l);
        }
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}

// Changes only ASCII letters, whatever the locale; other bytes stay as they are and so keep their
// place in the name order.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Checks a set made from `raw` alone: every node line indexed once, each node_ref on the system
// name of its line, the index in name order.
void check_index(const std::string& raw, const std::string& dir) {
    std::string ul = get_file(dir + "/USERLIST.QMX");
    // The file is made of 1061-byte pages. The first is a header that repeats the page size at
    // offset 12, so even an empty index is one page long.
    ASSERT_GE(ul.size(), 1061u);
    ASSERT_EQ(ul.size() % 1061, 0u);
    ASSERT_EQ(le32(ul, 12), 1061u);
    const std::vector<Line> lines = node_lines(raw);
    std::map<std::size_t, const Line*> by_start;
    // The map points into lines, which is const and outlives it; a growing vector would leave the
    // pointers dangling.
    for (const auto& l : lines) by_start[l.start] = &l;

    const std::size_t pages = ul.size() / 1061 - 1;
    // 32 entries to a page, rounded up: 33699 lines give (33699 + 31) / 32 = 1054 pages.
    ASSERT_EQ(pages, (lines.size() + 31) / 32);
    std::set<std::size_t> seen;
    std::string last_name;
    std::vector<unsigned> last_address;
    std::size_t count = 0;
    for (std::size_t p = 1; p <= pages; ++p) {
        // Each index page holds the number of the page before it, so the first one holds 0.
        ASSERT_EQ(le32(ul, p * 1061 + 1), p - 1);
        for (std::size_t k = 0; k < 32 && count < lines.size(); ++k, ++count) {
            // A page has 5 bytes in front and then 32 entries of 33 bytes: 5 + 32 * 33 = 1061,
            // with nothing left over.
            std::size_t at = p * 1061 + 5 + 33 * k;
            std::uint32_t ref = le32(ul, at);
            ASSERT_LT(ref, raw.size());
            // Goes back to the start of the line that ref lies in. Without the test for 0, ref - 1
            // would wrap and the search would begin at the end of the file. On the first line
            // rfind finds nothing, and npos + 1 wraps to the wanted 0.
            std::size_t start = ref == 0 ? 0 : raw.rfind('\n', ref - 1) + 1;
            // Must come before the lookup with [], which would insert a null pointer for an
            // unknown start and then have it dereferenced.
            ASSERT_TRUE(by_start.count(start)) << "node_ref " << ref << " is not inside a node line";
            const Line& l = *by_start[start];
            ASSERT_GE(l.fields.size(), 7u);
            // The entry points at the system name, past the keyword, the number and two commas.
            // For "Zone,1,Zone_One" that is start + 4 + 1 + 2 = start + 7.
            EXPECT_EQ(ref, start + l.fields[0].size() + l.fields[1].size() + 2);
            EXPECT_EQ(raw.substr(ref, l.fields[2].size()), l.fields[2]);
            // insert reports false for a start already present. Together with the size check after
            // the loop, this proves that each line is indexed exactly once.
            EXPECT_TRUE(seen.insert(start).second) << "line at " << start << " indexed twice";
            if (upper(l.fields[0]) == "ZONE") {
                EXPECT_EQ(be16(ul, at + 24), std::stoul(l.fields[1]));
                EXPECT_EQ(ul[at + 32], 1);
            }
            // The name takes at most 15 bytes, right up to the numbers at offset 24. strnlen is
            // needed because a name that fills the field has no NUL behind it.
            std::string name(ul.c_str() + at + 9, strnlen(ul.c_str() + at + 9, 15));
            std::vector<unsigned> address = {be16(ul, at + 24), be16(ul, at + 26), be16(ul, at + 28), be16(ul, at + 30)};
            if (count > 0) {
                // Names are compared without regard to ASCII case and only as far as they are
                // stored, so two that agree in their first 15 characters count as equal and are
                // ordered by the four numbers.
                ASSERT_TRUE(upper(last_name) < upper(name) || (upper(last_name) == upper(name) && last_address <= address))
                    << "'" << last_name << "' before '" << name << "'";
            }
            last_name = name;
            last_address = address;
        }
    }
    EXPECT_EQ(seen.size(), lines.size());
    // First byte behind the last entry; all from there to the end of the file must be zero. With
    // 33 lines there are 2 pages and 1 entry on the second, so it is 2 * 1061 + 5 + 33 = 2160.
    const std::size_t after_last = pages * 1061 + 5 + 33 * (lines.size() - (pages - 1) * 32);
    EXPECT_TRUE(std::all_of(ul.begin() + static_cast<long>(after_last), ul.end(), [](char c) { return c == 0; }));
}

TEST(MkindexRealData, EveryNodeOnceOnItsSystemNameInNameOrder) {
    const std::string data = shared_data_dir();
    if (!fs::is_directory(data)) GTEST_SKIP() << "real nodelists not found in " << mrl::test::shared_data_where() << "; skipped";
    int tried = 0;
    for (const char* name : {"NODELIST.122", "NODELIST.216", "NODELIST.362", "TQWNET.233"}) {
        const std::string file = data + "/" + name;
        if (!fs::exists(file)) continue;
        // Failures inside check_index do not say which list they concern, so the trace adds its
        // name. A failed ASSERT in there leaves only that function, and the loop goes on to the
        // next list.
        SCOPED_TRACE(name);
        ++tried;
        TempDir tmp;
        qmfiles::SetOptions opt;
        opt.nodelist_file = file;
        opt.out_dir = tmp / "set";
        qmfiles::SetSummary sum;
        std::string error;
        ASSERT_TRUE(qmfiles::build_set(opt, sum, error)) << error;
        const std::string raw = get_file(file);
        EXPECT_EQ(sum.skipped, 0u) << sum.first_skipped;
        EXPECT_EQ(sum.nodes, node_lines(raw).size());
        // The set's copy takes only the extension of its source, so TQWNET.233 is found as
        // NODELIST.233.
        const std::string copy = tmp / ("set/NODELIST." + std::string(name).substr(std::string(name).find('.') + 1));
        EXPECT_EQ(get_file(copy), raw);  // byte for byte
        check_index(raw, tmp / "set");
    }
    // With the directory present but none of the lists in it, the loop checks nothing; skipping
    // keeps that from being reported as a pass.
    if (tried == 0) GTEST_SKIP() << "no real nodelist in " << data << "; skipped";
}

TEST(MkindexRealData, KnownCounts) {
    const std::string file = mrl::test::shared_data_file("NODELIST.362");
    if (file.empty()) GTEST_SKIP() << "NODELIST.362 not found in " << mrl::test::shared_data_where() << "; skipped";
    TempDir tmp;
    qmfiles::SetSummary sum;
    std::string error;
    // The options are filled by position, so a change in the order of SetOptions' members would
    // change what these values mean.
    ASSERT_TRUE(qmfiles::build_set({file, "", "", "", tmp.path(), false}, sum, error)) << error;
    EXPECT_EQ(sum.nodes, 33699u);
    EXPECT_EQ(sum.pages, 1054u);
}

// --- synthetic nodelists ---

TEST(Sample, LooksLikeARealNodelist) {
    const std::string s = qmfiles::sample_nodelist(2000, 1);
    // The same count and seed must give the same bytes, and another seed different ones, so that a
    // sample can be made again at will.
    EXPECT_EQ(s, qmfiles::sample_nodelist(2000, 1));
    EXPECT_NE(s, qmfiles::sample_nodelist(2000, 2));
    ASSERT_EQ(s.back(), '\x1A');
    std::smatch m;
    // Kept in a variable because the match results hold iterators into it; they are read again
    // after the match.
    std::string first = s.substr(0, s.find("\r\n"));
    ASSERT_TRUE(std::regex_match(first, m, std::regex(";A .* for Friday, December 18, 2026 -- Day number 352 : (\\d{5})")))
        << first;
    EXPECT_EQ(std::stoul(m[1]), tools::nodelist_crc(s));
    // every line ends in CR LF
    for (std::size_t nl = s.find('\n'); nl != std::string::npos; nl = s.find('\n', nl + 1)) ASSERT_EQ(s[nl - 1], '\r');

    auto lines = node_lines(s);
    EXPECT_EQ(lines.size(), 2000u);
    std::map<std::string, int> keywords;
    int unpublished = 0;
    std::set<std::string> flags;
    for (const auto& l : lines) {
        // At least eight fields, so every line carries something from field 7 on, where the flags
        // begin.
        ASSERT_GE(l.fields.size(), 8u);
        ++keywords[l.fields[0]];
        if (l.fields[5] == "-Unpublished-") ++unpublished;
        // Cuts a flag at its colon, so one that carries a value counts under its bare name;
        // without a colon, find gives npos and the whole flag is kept.
        for (std::size_t i = 7; i < l.fields.size(); ++i) flags.insert(l.fields[i].substr(0, l.fields[i].find(':')));
        EXPECT_NE(l.fields[4].find('_'), std::string::npos) << l.fields[4];  // first_last
    }
    for (const char* k : {"Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down", ""}) EXPECT_GT(keywords[k], 0) << k;
    EXPECT_EQ(keywords["Zone"], 4);
    EXPECT_GT(unpublished, 0);
    for (const char* f : {"CM", "MO", "XA", "XX", "V32B", "V34", "V42B", "IBN", "INA", "ITN", "U"})
        EXPECT_TRUE(flags.count(f)) << f;

    // The library's own parser must agree with node_lines on the count and find nothing malformed.
    auto parsed = qmfiles::parse_nodelist(s, 0, 1);
    EXPECT_EQ(parsed.entries.size(), 2000u);
    EXPECT_EQ(parsed.skipped, 0u);
}

TEST(Sample, ExactCountsAndTheLargestFits) {
    for (unsigned n : {1u, 2u, 7u, 39u, 40u, 199u, 200u, 333u}) {
        EXPECT_EQ(node_lines(qmfiles::sample_nodelist(n, 5)).size(), n) << n;
    }
    // The largest sample allowed must still keep within the raw size limit, or marlet-sample could
    // make a list that cannot be indexed.
    const std::string big = qmfiles::sample_nodelist(qmfiles::SAMPLE_MAX_NODES, 1);
    EXPECT_LE(big.size(), qmfiles::RAW_LIMIT);
    EXPECT_EQ(node_lines(big).size(), qmfiles::SAMPLE_MAX_NODES);
}

// --- the command lines ---

const std::string mkindex = std::string(MARLET_BINARY_DIR) + "/marlet-mkindex";
const std::string sample = std::string(MARLET_BINARY_DIR) + "/marlet-sample";

TEST(MkindexCommand, HelpVersionAndUsage) {
    Ran help = run(mkindex + " --help");
    EXPECT_EQ(help.status, 0);
    // A find at position 0 only, so the help text has to begin with the usage line.
    EXPECT_EQ(help.output.rfind("usage: marlet-mkindex [--private FILE] [--points FILE] [--added FILE] [--force] [--strict] NODELIST OUTDIR\n", 0), 0u);
    EXPECT_NE(help.output.find("zone:net/node[.point],system,place,sysop,phone,baud"), std::string::npos);
    EXPECT_EQ(run(mkindex + " --version").output, "marlet-mkindex 2.45c\n");
    // Status 2 stands for a wrong command line and 1 for a correct one whose work failed, such as
    // a nodelist that cannot be read.
    struct Case {
        const char* args;
        int status;
        const char* first_line;
    } cases[] = {
        {"", 2, "marlet-mkindex: NODELIST and OUTDIR are needed"},
        {" a", 2, "marlet-mkindex: OUTDIR is needed"},
        {" a b c", 2, "marlet-mkindex: too many arguments"},
        {" --frobnicate a b", 2, "marlet-mkindex: unknown option --frobnicate"},
        {" a b --private", 2, "marlet-mkindex: --private needs a file name"},
        {" /no/such/NODELIST.123 /tmp/never", 1, "marlet-mkindex: cannot read /no/such/NODELIST.123: No such file or directory"},
    };
    for (const auto& k : cases) {
        Ran r = run(mkindex + k.args);
        EXPECT_EQ(r.status, k.status) << k.args;
        EXPECT_EQ(r.output.substr(0, r.output.find('\n')), k.first_line) << k.args;
    }
    // A nodelist that cannot be read must leave OUTDIR unmade.
    EXPECT_FALSE(fs::exists("/tmp/never"));
}

TEST(MkindexCommand, SampleSetWithEveryInput) {
    TempDir tmp;
    Ran made = run(sample + " --nodes 300 --seed 7 " + tmp / "NODELIST.352");
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_EQ(made.output, "marlet-sample: " + tmp / "NODELIST.352" + ": 300 nodes, " +
                               std::to_string(fs::file_size(tmp / "NODELIST.352")) + " bytes\n");
    put_file(tmp / "private.txt", qmfiles::crlf("Host,9999,Private_Net,Nowhere,Pat_Private,-Unpublished-,300\n"
                                            ",1,Secret_BBS,Nowhere,Sam_Secret,-Unpublished-,300\n"));
    put_file(tmp / "points.txt", "Boss,1:1000/3\r\n,1,My_Point,Dallas_TX,Pete_Point,-Unpublished-,300\r\n");
    put_file(tmp / "added.txt", "; by hand\n1:1000/999,Added_BBS,Dallas_TX,Ada_Added,1-214-555-0100,9600\n"
                                "1:1000/998,Broken,Dallas_TX,No_Baud,1-214-555-0101,14400\n");
    // Passes option values both as a separate argument and after "=", so both forms are covered.
    const std::string args = " --private " + tmp / "private.txt" + " --points=" + tmp / "points.txt" + " --added " +
                             tmp / "added.txt" + " " + tmp / "NODELIST.352" + " " + tmp / "set";
    Ran r = run(mkindex + args);
    ASSERT_EQ(r.status, 0) << r.output;
    // 300 + 2 + 1 + 1 = 304 nodes, and (304 + 31) / 32 gives 10 pages. The Boss line only says
    // whose points follow and is not counted.
    EXPECT_EQ(r.output, "marlet-mkindex: " + tmp / "set" +
                            ": 304 nodes indexed (300 nodelist, 2 private, 1 point, 1 added) in 10 pages; "
                            "1 malformed line skipped (first: " + tmp / "added.txt" + " line 3)\n");
    for (const char* f : {"NODELIST.352", "USERLIST.QMX", "NODELIST.QMX", "QM.SYS", "QMNET.PVT", "QMPOINT.PVT", "NODELIST.QMA"})
        EXPECT_TRUE(fs::is_regular_file(tmp / ("set/" + std::string(f)))) << f;
    EXPECT_EQ(fs::file_size(tmp / "set/NODELIST.QMA"), 178u);

    // again over its own set: no --force needed; a foreign file needs it
    EXPECT_EQ(run(mkindex + args).status, 0);
    // The replaced text no longer looks like marlet-mkindex's own output, which is what separates
    // a foreign file from one that may be overwritten without --force.
    put_file(tmp / "set/QMNET.PVT", "the front-end's own");
    Ran refused = run(mkindex + args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "marlet-mkindex: " + tmp / "set/QMNET.PVT" +
                                  " exists and was not written by marlet-mkindex; nothing written (--force overwrites it)\n");
    EXPECT_EQ(get_file(tmp / "set/QMNET.PVT"), "the front-end's own");
    EXPECT_EQ(run(mkindex + " --force" + args).status, 0);
}

TEST(MkindexCommand, NodelistPast16MiBWritesNothing) {
    TempDir tmp;
    const std::string big = tmp / "NODELIST.100";
    put_file(big, ",1,A,B,C_D,1,300\r\n");
    // Grows the file with zero bytes to one byte past the limit, so the smallest size that must be
    // refused is the one tried.
    fs::resize_file(big, 16 * 1024 * 1024 + 1);
    Ran r = run(mkindex + " " + big + " " + tmp / "set");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "marlet-mkindex: " + big +
                            " is 16777217 bytes, past the 16 MiB (16777216 bytes) an index entry can point into; "
                            "nothing written\n");
    EXPECT_FALSE(fs::exists(tmp / "set"));
}

TEST(SampleCommand, Usage) {
    EXPECT_EQ(run(sample + " --help").status, 0);
    // 0 and 160001 are the nearest values outside the allowed range on either side. Every case
    // here is a wrong command line and so ends with status 2.
    struct Case {
        const char* args;
        const char* first_line;
    } cases[] = {
        {"", "marlet-sample: OUTFILE is needed"},
        {" --nodes 0 x", "marlet-sample: --nodes must be from 1 to 160000"},
        {" --nodes 160001 x", "marlet-sample: --nodes must be from 1 to 160000"},
        {" --nodes many x", "marlet-sample: --nodes needs a number, not many"},
        {" --seed", "marlet-sample: --seed needs a number"},
        {" --bogus x", "marlet-sample: unknown option --bogus"},
    };
    for (const auto& k : cases) {
        Ran r = run(sample + k.args);
        EXPECT_EQ(r.status, 2) << k.args;
        // Only the first line is compared; whatever the program prints after it is left open.
        EXPECT_EQ(r.output.substr(0, r.output.find('\n')), k.first_line) << k.args;
    }
}

}  // namespace
