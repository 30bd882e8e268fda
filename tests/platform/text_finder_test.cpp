// The text finder against a byte-by-byte search, and a text stream that passes over lines
// against one that reads every line: the pieces that hold the text are the same, in the same
// order, on made-up and real nodelists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scan_data.h"
#include "platform/dos.h"
#include "support/harness.h"

namespace mrl::test {
namespace {

struct Fold {
    const char* name;
    unsigned char map[256];
};

// No map; the board search's (underscore as blank, letters upper-cased); and one where many
// bytes share a character, so that the finder must go byte by byte.
std::vector<Fold> folds() {
    std::vector<Fold> f(3);
    f[0].name = "as stored";
    f[1].name = "board";
    f[2].name = "digits alike";
    for (int b = 0; b < 256; ++b) {
        f[0].map[b] = static_cast<unsigned char>(b);
        const int c = b == '_' ? ' ' : b;
        f[1].map[b] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        f[2].map[b] = static_cast<unsigned char>(b >= '0' && b <= '9' ? '0' : f[1].map[b]);
    }
    return f;
}

const unsigned char* naive_find(const unsigned char* from, const unsigned char* to, const std::string& text,
                                const unsigned char* map) {
    const std::size_t m = text.size();
    if (m == 0) return nullptr;
    for (const unsigned char* p = from; p + m <= to; ++p) {
        std::size_t j = 0;
        while (j < m && map[p[j]] == map[static_cast<unsigned char>(text[j])]) ++j;
        if (j == m) return p;
    }
    return nullptr;
}

TEST(TextFinder, FindsTheFirstPlaceAByteByByteSearchFinds) {
    const std::string alphabet = std::string("aAbB_ -01\n\r\x1A\xE9", 14) + std::string(1, '\0');
    ScanRng r(11);
    int found = 0, checked = 0;
    const std::vector<Fold> all_folds = folds();
    for (std::size_t f = 0; f < all_folds.size(); ++f) {
        const Fold& fold = all_folds[f];
        for (int round = 0; round < 3000; ++round) {
            const int size = round % 10 == 0 ? 5000 : r.below(300);
            std::string bytes;
            for (int i = 0; i < size; ++i) bytes += alphabet[static_cast<std::size_t>(r.below(static_cast<int>(alphabet.size())))];
            std::string text;
            if (size > 0 && r.chance(2)) {
                const int at = r.below(size);
                text = bytes.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(1 + r.below(40)));
            } else {
                for (int i = 1 + r.below(6); i > 0; --i) text += alphabet[static_cast<std::size_t>(r.below(9))];
            }
            const auto* base = reinterpret_cast<const unsigned char*>(bytes.data());
            const int from = size ? r.below(size + 1) : 0;
            const int to = from + (size - from ? r.below(size - from + 1) : 0);
            const TextFinder finder(text, f == 0 ? nullptr : fold.map);
            const unsigned char* want = naive_find(base + from, base + to, text, fold.map);
            const unsigned char* got = finder.find(base + from, base + to);
            ASSERT_EQ(got, want) << fold.name << ", round " << round << ", text of " << text.size()
                                 << " in [" << from << ", " << to << ")";
            found += want != nullptr;
            ++checked;
        }
    }
    EXPECT_GT(found, checked / 10);  // the cases are not all misses
}

TEST(TextFinder, EmptyTextsAndTextsWithALineEnd) {
    const std::string bytes = "abc\nabc";
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(TextFinder("").find(b, b + bytes.size()), nullptr);
    EXPECT_EQ(TextFinder("abcd").find(b, b + 3), nullptr);
    EXPECT_EQ(TextFinder("c\na").find(b, b + bytes.size()), b + 2);
    EXPECT_FALSE(TextFinder("abc").holds_line_end());
    EXPECT_TRUE(TextFinder("c\na").holds_line_end());
    unsigned char map[256];
    for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i == 'x' ? '\n' : i);
    EXPECT_TRUE(TextFinder("axb", map).holds_line_end());  // x reads as a line end
}

class SkipLines : public Scenario {
protected:
    // Every piece gets() returns from the start, as C texts; with a finder, passing over lines
    // before each read.
    static std::vector<std::string> pieces(TextStream& s, const TextFinder* finder) {
        std::vector<std::string> out;
        s.seek(0);
        char buf[100];
        for (;;) {
            if (finder) s.skip_lines_without(*finder);
            if (!s.gets(buf, sizeof buf)) break;
            out.emplace_back(buf);
        }
        return out;
    }

    static bool holds(const std::string& piece, const std::string& text, const unsigned char* map) {
        const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
        return naive_find(p, p + piece.size(), text, map) != nullptr;
    }

    // The pieces read while passing over lines are pieces of the whole reading, in order, and
    // among them are all of its pieces that hold the text.
    void same_pieces_hold(const std::string& file, const std::vector<std::string>& texts, int& read_fewer) {
        auto stream = TextStream::open(file);
        ASSERT_TRUE(stream);
        const std::vector<std::string> all = pieces(*stream, nullptr);
        const std::vector<Fold> all_folds = folds();
        for (std::size_t f = 0; f < all_folds.size(); ++f) {
            const Fold& fold = all_folds[f];
            for (const std::string& text : texts) {
                const TextFinder finder(text, f == 0 ? nullptr : fold.map);
                const std::vector<std::string> some = pieces(*stream, &finder);
                std::size_t at = 0;
                for (const std::string& piece : some) {
                    while (at < all.size() && all[at] != piece) ++at;
                    ASSERT_LT(at, all.size()) << "a piece the whole reading does not have: \"" << piece << "\"";
                    ++at;
                }
                std::vector<std::string> want, got;
                for (const auto& p : all)
                    if (holds(p, text, fold.map)) want.push_back(p);
                for (const auto& p : some)
                    if (holds(p, text, fold.map)) got.push_back(p);
                ASSERT_EQ(got, want) << "text \"" << text << "\", " << fold.name;
                if (!text.empty() && text.find('\n') == std::string::npos && some.size() < all.size()) ++read_fewer;
            }
        }
    }
};

TEST_F(SkipLines, MadeUpNodelistsGiveTheSamePiecesWithTheText) {
    int read_fewer = 0;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        // Large enough to cross the stream's first small read and several whole buffers.
        const ScanData data = make_scan_data(seed, seed % 2 ? 4000 : 300, seed % 3 == 0);
        const std::string file = write_file("NODELIST." + std::to_string(seed), data.bytes);
        ScanRng r(seed);
        std::vector<std::string> texts = scan_queries(data, r, 40);
        texts.push_back("9600\n");  // a line end in the text: nothing is passed over
        same_pieces_hold(file, texts, read_fewer);
    }
    EXPECT_GT(read_fewer, 100);  // lines really were passed over
}

TEST_F(SkipLines, NothingAfterACtrlZAndNoLineEndsNeeded) {
    // CR-only line ends make one long line; the Ctrl-Z ends the file before the last match.
    const std::string file = write_file("NODELIST.001", std::string("aaa\rbbb\rccc target\r") + std::string(150, 'x') +
                                                            "\r\ntarget,1\r\nzzz\x1A" "target\r\n");
    auto s = TextStream::open(file);
    ASSERT_TRUE(s);
    const TextFinder finder("target");
    const std::vector<std::string> some = pieces(*s, &finder);
    ASSERT_EQ(some.size(), 3u);
    // The long line from its start; its second piece, without the text, is passed over.
    EXPECT_EQ(some[0].substr(0, 14), "aaa\rbbb\rccc ta");
    EXPECT_EQ(some[0].size(), 99u);
    EXPECT_EQ(some[1], "target,1\n");
    EXPECT_EQ(some[2], "zzz");  // what stands before the Ctrl-Z is read, nothing after it
    EXPECT_EQ(pieces(*s, nullptr).size(), 4u);
}

TEST_F(SkipLines, TheRealNodelistGivesTheSamePiecesWithTheText) {
    ScanData real;
    real.bytes = mrl::test::shared_data_bytes("NODELIST.362");
    if (real.bytes.empty()) GTEST_SKIP() << "the real nodelists are not here (" << mrl::test::shared_data_where() << ")";
    // Words of its lines: boards, places, phone numbers.
    std::istringstream lines(real.bytes);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n % 997 != 0) continue;
        std::size_t start = 0;
        for (int field = 0; field < 6; ++field) {
            const std::size_t comma = line.find(',', start);
            if (comma == std::string::npos) break;
            if (field >= 2) real.words.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
    }
    ScanRng r(362);
    int read_fewer = 0;
    same_pieces_hold(mrl::test::shared_data_file("NODELIST.362"), scan_queries(real, r, 30), read_fewer);
    EXPECT_GT(read_fewer, 10);
}

}  // namespace
}  // namespace mrl::test
