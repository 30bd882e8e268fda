// The cost of reading, counted rather than timed: index pages read in sequence come from a few
// large reads and are the file's bytes all the same; passing over lines looks at the bytes of
// data without line ends a bounded number of times.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nodelist/index_page.h"
#include "support/scan_data.h"
#include "platform/dos.h"
#include "support/harness.h"
#include "tables/state.h"

namespace mrl::test {
namespace {

// The read system calls this process has made so far, as the kernel counts them.
unsigned long long read_calls() {
    unsigned long long calls = 0;
    if (std::FILE* f = std::fopen("/proc/self/io", "r")) {
        char key[32];
        unsigned long long v;
        while (std::fscanf(f, "%31[^:]: %llu\n", key, &v) == 2)
            if (std::strcmp(key, "syscr") == 0) calls = v;
        std::fclose(f);
    }
    return calls;
}

class IndexReads : public Scenario {
protected:
    std::string bytes;
    void SetUp() override {
        Scenario::SetUp();
        ScanRng r(3);
        // 700 pages and a part: more than one large read, and a short last page.
        bytes.resize(static_cast<std::size_t>(PAGE_SIZE) * 700 + 500);
        for (auto& b : bytes) b = static_cast<char>(r.below(256));
        Qm = BinaryStream::open(write_file("USERLIST.QMX", bytes));
        ASSERT_TRUE(Qm);
    }
    void TearDown() override {
        Qm.reset();
        Scenario::TearDown();
    }
    // node_entry holds page `page` of the file, zeros past its end.
    void expect_page(std::uint32_t page) {
        std::string want(PAGE_SIZE, '\0');
        const std::size_t at = std::size_t(page) * PAGE_SIZE;
        if (at < bytes.size()) want.replace(0, std::min<std::size_t>(PAGE_SIZE, bytes.size() - at), bytes, at);
        ASSERT_EQ(std::memcmp(node_entry.data(), want.data(), PAGE_SIZE), 0) << "page " << page;
    }
};

TEST_F(IndexReads, PagesInSequenceComeFromFewReads) {
    if (read_calls() == 0) GTEST_SKIP() << "/proc/self/io is not readable here";
    const unsigned long long counting = read_calls();
    const unsigned long long before = read_calls();
    const unsigned long long own = before - counting;  // the reads that counting makes
    for (std::uint32_t page = 1; page <= 700; ++page) {
        get_buffer(page);
        expect_page(page);
    }
    const unsigned long long calls = read_calls() - before - own;
    EXPECT_LT(calls, 20u) << "one read a page would be 700";
}

TEST_F(IndexReads, EveryPageIsTheFilesInAnyOrder) {
    ScanRng r(9);
    // Runs forward, steps back, jumps, the same page again, the short last page and past it.
    std::vector<std::uint32_t> order;
    for (std::uint32_t p = 1; p <= 300; ++p) order.push_back(p);
    for (int i = 0; i < 400; ++i) order.push_back(static_cast<std::uint32_t>(r.below(703)));
    for (std::uint32_t p = 690; p <= 702; ++p) order.push_back(p);
    for (std::uint32_t p = 650; p > 600; --p) order.push_back(p);
    order.insert(order.end(), {5, 5, 6, 6, 6, 0, 1, 700, 0xFFFFFFFFu});
    for (std::uint32_t page : order) {
        get_buffer(page);
        expect_page(page == 0xFFFFFFFFu ? 0x7FFFFFFFu : page);  // far past the end: all zeros
    }
}

TEST_F(IndexReads, ReadsOfAnySizeAgreeWithTheFile) {
    ScanRng r(4);
    std::vector<char> got(5000);
    for (int i = 0; i < 3000; ++i) {
        const std::size_t at = static_cast<std::size_t>(r.chance(3) ? r.below(static_cast<int>(bytes.size()) + 10)
                                                                     : r.below(2000));
        const std::size_t count = static_cast<std::size_t>(r.below(5000));
        ASSERT_TRUE(Qm->seek(at));
        const std::size_t n = Qm->read(got.data(), count);
        const std::size_t want = at >= bytes.size() ? 0 : std::min(count, bytes.size() - at);
        ASSERT_EQ(n, want) << "at " << at << ", " << count;
        ASSERT_EQ(std::memcmp(got.data(), bytes.data() + std::min(at, bytes.size()), n), 0) << "at " << at;
    }
}

// The page image `page` of the file, zeros past its end.
std::string page_of(const std::string& bytes, std::uint32_t page) {
    std::string want(PAGE_SIZE, '\0');
    const std::size_t at = std::size_t(page) * PAGE_SIZE;
    if (at < bytes.size()) want.replace(0, std::min<std::size_t>(PAGE_SIZE, bytes.size() - at), bytes, at);
    return want;
}

// A scan looks at pages where the read-ahead holds them (pages straddling its blocks too), and
// node_entry changes only for a page that is not held whole: the first ones and the short last.
TEST_F(IndexReads, PagesLookedAtInPlaceAreTheFilesAndLeaveNodeEntryAlone) {
    const std::string mark(PAGE_SIZE, '\x5A');
    std::memcpy(node_entry.data(), mark.data(), PAGE_SIZE);
    int in_place = 0;
    for (std::uint32_t page = 1; page <= 702; ++page) {
        const std::uint8_t* at = read_page(page);
        ASSERT_EQ(std::memcmp(at, page_of(bytes, page).data(), PAGE_SIZE), 0) << "page " << page;
        if (at == node_entry.data()) {
            std::memcpy(node_entry.data(), mark.data(), PAGE_SIZE);
            continue;
        }
        ++in_place;
        ASSERT_EQ(std::memcmp(node_entry.data(), mark.data(), PAGE_SIZE), 0) << "page " << page;
    }
    EXPECT_GE(in_place, 690) << "pages 1 to 699 follow on one another";
}

// Bytes read ahead are never served to a read out of sequence: after a scan, a page that was
// held ahead and has since changed on disk is read as it now stands.
TEST_F(IndexReads, PageReadOutOfSequenceAfterAScanIsTheFileAsItNowIs) {
    for (std::uint32_t page = 1; page <= 20; ++page) read_page(page);
    const std::string changed(PAGE_SIZE, '\x33');
    {
        std::FILE* f = std::fopen(path("USERLIST.QMX").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 22L * PAGE_SIZE, SEEK_SET);
        std::fwrite(changed.data(), 1, changed.size(), f);
        std::fclose(f);
    }
    bytes.replace(22u * PAGE_SIZE, PAGE_SIZE, changed);
    get_buffer(22);
    expect_page(22);
    for (std::uint32_t page = 1; page <= 20; ++page) read_page(page);
    ASSERT_EQ(std::memcmp(read_page(22), changed.data(), PAGE_SIZE), 0);
}

class NoLineEnds : public Scenario {};

// A list padded with NULs (or any data without an LF): each pass over lines looks through what
// the last one had not, so the work grows with the bytes, not with the bytes times the pieces.
TEST_F(NoLineEnds, PassingOverLinesLooksAtEachByteAboutOnce) {
    std::string data = ",1,Board,Place,Sysop,1-234-567,9600,XA\r\n";
    data += std::string(3 * 1024 * 1024, '\0');
    data.replace(1024 * 1024, 6, "target");  // one hit in the middle of the run
    data += "target\r\n";
    auto s = TextStream::open(write_file("NODELIST.001", data));
    ASSERT_TRUE(s);
    const TextFinder finder("target");
    char piece[100];
    int with_text = 0;
    long pieces = 0;
    for (;;) {
        s->skip_lines_without(finder);
        std::memset(piece, 0, sizeof piece);  // a piece may hold NULs: its bytes are looked at whole
        if (!s->gets(piece, sizeof piece)) break;
        ++pieces;
        with_text += std::string(piece, 99).find("target") != std::string::npos;
    }
    EXPECT_EQ(with_text, 2) << "the one in the run and the last line";
    EXPECT_GT(pieces, 30000);  // the run is read in pieces, as before
    EXPECT_LT(s->looked_through(), 2 * data.size()) << "looked through " << s->looked_through() << " of "
                                                    << data.size() << " bytes";
}

}  // namespace
}  // namespace mrl::test
