// The text finder against a byte-by-byte search, and a text stream that passes over lines
// against one that reads every line: the pieces that hold the text are the same, in the same
// order, on made-up and real nodelists.
#include <gtest/gtest.h>

#include <cstring>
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
    int found = 0, stopped = 0, checked = 0;
    const std::vector<Fold> all_folds = folds();
    // Each block width this machine has, and none: the same cases for each.
    for (unsigned width : {64u, 32u, 16u, 0u}) {
        TextFinder::widest_blocks(width);
        ScanRng r(11), rs(12);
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
                ASSERT_EQ(got, want) << fold.name << ", blocks of " << width << ", round " << round << ", text of " << text.size()
                                     << " in [" << from << ", " << to << ")";
                // With a stop byte (raw, never mapped): the earlier of the text and the byte.
                const auto stop = static_cast<unsigned char>(alphabet[static_cast<std::size_t>(rs.below(static_cast<int>(alphabet.size())))]);
                const unsigned char* want_stop = nullptr;
                for (const unsigned char* q = base + from; q < base + to && !want_stop; ++q)
                    if (*q == stop) want_stop = q;
                const unsigned char* earlier = want && (!want_stop || want < want_stop) ? want : want_stop;
                ASSERT_EQ(finder.find_or_stop(base + from, base + to, stop), earlier)
                    << fold.name << ", blocks of " << width << ", round " << round << ", stop byte " << int(stop) << ", text of " << text.size()
                    << " in [" << from << ", " << to << ")";
                found += want != nullptr;
                stopped += want_stop != nullptr && earlier == want_stop;
                ++checked;
            }
        }
    }
    TextFinder::widest_blocks(64);
    EXPECT_GT(found, checked / 10);  // the cases are not all misses
    EXPECT_GT(stopped, checked / 10);  // nor the stop byte always after the text
}

TEST(BytePlaces, EachByteOfAStretchOfAnyLength) {
    ScanRng r(13);
    const std::string alphabet("\n\r,\0ab\x1A\xFF", 8);
    for (unsigned width : {64u, 16u}) {  // masked loads, or blocks and single bytes
        TextFinder::widest_blocks(width);
        for (int round = 0; round < 3000; ++round) {
            // Exactly n bytes of their own, so that a byte read past them is a fault the
            // sanitizer build sees.
            const std::size_t n = static_cast<std::size_t>(r.below(131));
            std::vector<unsigned char> bytes(n);
            for (auto& b : bytes) b = static_cast<unsigned char>(alphabet[static_cast<std::size_t>(r.below(8))]);
            const auto a = static_cast<unsigned char>(alphabet[static_cast<std::size_t>(r.below(8))]);
            const auto b = static_cast<unsigned char>(alphabet[static_cast<std::size_t>(r.below(8))]);
            std::uint64_t want_a[2] = {0, 0}, want_b[2] = {0, 0};
            for (std::size_t i = 0; i < std::min<std::size_t>(n, 128); ++i) {
                want_a[i / 64] |= std::uint64_t{bytes[i] == a} << i % 64;
                want_b[i / 64] |= std::uint64_t{bytes[i] == b} << i % 64;
            }
            const BytePlaces got = byte_places(bytes.data(), n, a, b);
            for (int w = 0; w < 2; ++w) {
                ASSERT_EQ(got.first[w], want_a[w]) << "blocks of " << width << ", " << n << " bytes, word " << w;
                ASSERT_EQ(got.second[w], want_b[w]) << "blocks of " << width << ", " << n << " bytes, word " << w;
            }
        }
    }
    TextFinder::widest_blocks(64);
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
    // A piece check that wants a piece by its C text alone (about half of them), and keeps
    // every piece it is shown, with the offset the text is said to begin at or after.
    struct Check {
        bool wants_none = false;         // else about half
        std::vector<std::string> shown;  // as given, NULs and all
        std::vector<std::size_t> text_from;
        static bool wants(const std::string& c_text) {
            std::uint32_t h = 2166136261u;
            for (char c : c_text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
            return h % 2 == 0;
        }
        static bool wanted(const void* context, const char* piece, std::size_t length, std::size_t text_from) {
            auto& self = *static_cast<Check*>(const_cast<void*>(context));
            self.shown.emplace_back(piece, length);
            self.text_from.push_back(text_from);
            return !self.wants_none && wants(std::string(piece, ::strnlen(piece, length)));
        }
    };

    // Every piece gets() returns from the start, as C texts; with a finder, passing over lines
    // before each read; with a check too, passing over the pieces it does not want.
    static std::vector<std::string> pieces(TextStream& s, const TextFinder* finder, Check* check = nullptr) {
        std::vector<std::string> out;
        s.seek(0);
        char buf[100];
        const TextStream::PieceCheck piece_check{&Check::wanted, check};
        for (;;) {
            if (finder && check)
                s.skip_lines_without(*finder, piece_check);
            else if (finder)
                s.skip_lines_without(*finder);
            if (!s.gets(buf, sizeof buf)) break;
            out.emplace_back(buf);
        }
        return out;
    }

    // A piece as a check is shown it: without its line end, and as a C text.
    static std::string cut(std::string piece) {
        piece.resize(::strnlen(piece.c_str(), piece.size()));
        if (!piece.empty() && piece.back() == '\n') piece.pop_back();
        return piece;
    }

    // `some` are pieces of `all`, in order.
    static void in_order(const std::vector<std::string>& some, const std::vector<std::string>& all, bool as_shown) {
        std::size_t at = 0;
        for (const std::string& piece : some) {
            const std::string want = as_shown ? cut(piece) : piece;
            while (at < all.size() && (as_shown ? cut(all[at]) : all[at]) != want) ++at;
            ASSERT_LT(at, all.size()) << "a piece the whole reading does not have: \"" << piece << "\"";
            ++at;
        }
    }

    static bool holds(const std::string& piece, const std::string& text, const unsigned char* map) {
        const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
        return naive_find(p, p + piece.size(), text, map) != nullptr;
    }

    // The pieces read while passing over lines are pieces of the whole reading, in order, and
    // among them are all of its pieces that hold the text.
    // With a check as well: every piece it is shown is one of the whole reading, holding the
    // text first at the offset given; the pieces read are pieces of the whole reading, and
    // among them all that hold the text and that the check wants.
    void same_pieces_hold(const std::string& file, const std::vector<std::string>& texts, int& read_fewer,
                          int* checked_away = nullptr) {
        auto stream = TextStream::open(file);
        ASSERT_TRUE(stream);
        const std::vector<std::string> all = pieces(*stream, nullptr);
        const std::vector<Fold> all_folds = folds();
        for (std::size_t f = 0; f < all_folds.size(); ++f) {
            const Fold& fold = all_folds[f];
            for (const std::string& text : texts) {
                const TextFinder finder(text, f == 0 ? nullptr : fold.map);
                const std::vector<std::string> some = pieces(*stream, &finder);
                in_order(some, all, false);
                if (HasFatalFailure()) return;
                std::vector<std::string> want, got;
                for (const auto& p : all)
                    if (holds(p, text, fold.map)) want.push_back(p);
                for (const auto& p : some)
                    if (holds(p, text, fold.map)) got.push_back(p);
                ASSERT_EQ(got, want) << "text \"" << text << "\", " << fold.name;
                if (!text.empty() && text.find('\n') == std::string::npos && some.size() < all.size()) ++read_fewer;

                if (checked_away == nullptr) continue;
                Check check;
                const std::vector<std::string> read = pieces(*stream, &finder, &check);
                in_order(read, all, false);
                in_order(check.shown, all, true);
                if (HasFatalFailure()) return;
                for (std::size_t i = 0; i < check.shown.size(); ++i) {
                    const auto* p = reinterpret_cast<const unsigned char*>(check.shown[i].data());
                    ASSERT_EQ(naive_find(p, p + check.shown[i].size(), text, fold.map), p + check.text_from[i])
                        << "shown \"" << check.shown[i] << "\", text \"" << text << "\", " << fold.name;
                    *checked_away += !Check::wants(cut(check.shown[i]));
                }
                want.clear();
                got.clear();
                for (const auto& p : all)
                    if (holds(p, text, fold.map) && Check::wants(cut(p))) want.push_back(p);
                for (const auto& p : read)
                    if (holds(p, text, fold.map) && Check::wants(cut(p))) got.push_back(p);
                ASSERT_EQ(got, want) << "checked, text \"" << text << "\", " << fold.name;
            }
        }
    }
};

TEST_F(SkipLines, MadeUpNodelistsGiveTheSamePiecesWithTheText) {
    int read_fewer = 0, checked_away = 0;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        // Large enough to cross the stream's first small read and several whole buffers.
        const ScanData data = make_scan_data(seed, seed % 2 ? 4000 : 300, seed % 3 == 0);
        const std::string file = write_file("NODELIST." + std::to_string(seed), data.bytes);
        ScanRng r(seed);
        std::vector<std::string> texts = scan_queries(data, r, 40);
        texts.push_back("9600\n");  // a line end in the text: nothing is passed over
        same_pieces_hold(file, texts, read_fewer, &checked_away);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(read_fewer, 100);  // lines really were passed over
    EXPECT_GT(checked_away, 1000);  // and pieces with the text that the check did not want
}

TEST_F(SkipLines, ACheckSeesThePiecesGetsWouldReturn) {
    // A check that wants nothing: what it is shown, and what is left to be read (the pieces
    // that cannot be shown as gets() would return them), for the text "tx". Each file begins
    // with a line read before anything is buffered.
    const std::string x97(97, 'x');
    struct Case {
        std::string bytes;
        std::vector<std::string> shown, read;
    };
    const std::vector<Case> cases = {
        {"a,tx\r\nb,tx\nc\r\n", {"a,tx", "b,tx"}, {}},
        {"tx" + std::string(96, 'x') + "\r\n", {"tx" + std::string(96, 'x')}, {}},  // 98 and CR LF: whole
        {"tx" + x97 + "\r\n", {"tx" + x97}, {}},                    // 99: a piece, then the line end alone
        {"tx" + x97 + "\n", {"tx" + x97}, {}},
        {std::string(98, 'x') + "tx\r\n", {}, {}},                 // across two pieces: in neither
        {std::string(100, 'x') + "tx\r\n", {"xtx"}, {}},            // in the second piece
        {"a\rb,tx\r\n", {"a\rb,tx"}, {}},                          // a lone CR is a character
        {"a,tx\r\r\n", {"a,tx\r"}, {}},                             // and so is the first of CR CR LF
        {std::string("a,t\0,tx\r\n", 9), {std::string("a,t\0,tx", 7)}, {}},  // NULs as they stand
        {"a,tx\x1A,tx\r\nb,tx\r\n", {}, {"a,tx"}},                  // a Ctrl-Z after the text: read
        {"a,tx", {}, {"a,tx"}},                                       // no line end: its end is not buffered
        // The first read after a seek is 4 KiB: a piece across its end is read as it stands.
        {std::string(4090, 'x') + ",tx,yyyy\r\n", {}, {std::string(4090 - 41 * 99, 'x') + ",tx,yyyy\n"}},
    };
    const TextFinder finder("tx");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto s = TextStream::open(write_file("NODELIST." + std::to_string(100 + i), "-\r\n" + cases[i].bytes));
        ASSERT_TRUE(s);
        Check check;
        check.wants_none = true;
        std::vector<std::string> want_read = {"-\n"};
        want_read.insert(want_read.end(), cases[i].read.begin(), cases[i].read.end());
        const std::vector<std::string> read = pieces(*s, &finder, &check);
        EXPECT_EQ(check.shown, cases[i].shown) << "case " << i;
        EXPECT_EQ(read, want_read) << "case " << i;
    }
}

TEST_F(SkipLines, AFieldCheckJudgedInBlocksReadsThePiecesTheExactPathReads) {
    // A check of one field as the phone and board scans make theirs: the keyword before the first
    // comma dropped, runs of commas one separator, a comment line that holds the text wanted.
    // The stream judges most pieces itself then: each case below stands among lines that hold
    // the text in another field, at every place in a 64-byte block and across the end of the
    // first read, and what is read must be exactly what the check alone lets through.
    struct FieldCheck {
        std::size_t field;
        std::string text;
        int shown = 0;
        static bool wanted(const void* context, const char* piece, std::size_t length, std::size_t) {
            auto& self = *static_cast<FieldCheck*>(const_cast<void*>(context));
            ++self.shown;
            std::string s(piece, ::strnlen(piece, length));
            if (!s.empty() && s[0] == ';') return true;
            if (!s.empty() && s[0] != ',' && s.find(',') != std::string::npos) s.erase(0, s.find(','));
            std::vector<std::string> fields(1);
            for (char c : s) {
                if (c != ',')
                    fields.back() += c;
                else if (!fields.back().empty())
                    fields.emplace_back();
            }
            if (fields.back().empty()) fields.pop_back();
            return fields.size() >= self.field && fields[self.field - 1].find(self.text) != std::string::npos;
        }
    };
    struct Case {
        std::string bytes;
        std::vector<std::string> read;
        std::size_t field = 2;
    };
    const std::string a94(94, 'a'), b92(92, 'b');
    const std::vector<Case> cases = {
        {",1,tx,b\r\n", {",1,tx,b\n"}},
        {"k,1,tx\r\n", {"k,1,tx\n"}},                              // the keyword is no field
        {"k,tx,1\r\n", {}},
        {",,1,,tx\r\n", {",,1,,tx\n"}},                            // a run of commas: one separator
        {";k,tx,1\r\n", {";k,tx,1\n"}},                            // a comment with the text anywhere
        {";k,1,zz\r\n", {}},
        {"k,1," + a94 + "tx\r\n", {}},                             // across two pieces: in neither
        {"k,1," + a94 + "aq,1,tx\r\n", {"q,1,tx\n"}},              // a second piece is a line of its own
        {"k,1," + a94 + ",tx,b\r\n", {}},                          // whose first field is its keyword
        {",1,tx," + b92 + "\r\n", {",1,tx," + b92 + "\n"}},        // 98 and CR LF: one piece
        {",1,tx," + b92 + "b\r\n", {",1,tx," + b92 + "b"}},        // 99: the line end alone after it
        {",1,a\rtx\r\n", {",1,a\rtx\n"}},                          // a lone CR is a character
        {std::string(",1,a\0tx\r\n", 9), {}},                      // the C text ends at the NUL
        {std::string(",1,tx\0,\r\n", 9), {",1,tx"}},
        {",1,tx\n", {",1,tx\n"}},
        {std::string(198, 'a') + ",1,tx\r\n", {",1,tx\n"}},        // its line begins far before it
        {"q,tx,b\r\n,1,tx\r\n", {",1,tx\n"}},                      // two places in one block
        {",1,tx\x1A,1,tx\r\n", {",1,tx"}},                         // nothing after a Ctrl-Z
        {",1,zz\x1A\r\n,1,tx\r\n", {",1,zz"}},                       // which gets() reads up to
        {",1,a,b,c,tx\r\n", {",1,a,b,c,tx\n"}, 5},
        {",1,a,b,tx,c\r\n", {}, 5},
    };
    const std::string other = "f,1,aa,bb,tx,cc\r\n";  // the text in field 4
    std::string others = "-\r\n";  // read before anything is buffered
    for (int i = 0; i < 10; ++i) others += other;
    // Where each case begins: every place in a block, and around the end of the first read.
    std::vector<std::size_t> offsets;
    for (std::size_t k = 0; k < 64; ++k) offsets.push_back(others.size() + 7 + k);
    for (std::size_t before : {1, 3, 10, 40, 99, 150}) offsets.push_back(4096 - before);
    const TextFinder finder("tx");
    int shown[2] = {0, 0};
    struct Restore {
        ~Restore() { TextFinder::widest_blocks(64); }  // also when a case fails
    } restore;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (std::size_t at : offsets) {
            // A line without the text fills up to the case's place (pieces of it, when long).
            const std::string fill = "p,1," + std::string(at - others.size() - 6, 'q') + "\r\n";
            std::string bytes = others + fill + cases[i].bytes;
            for (int k = 0; k < 8; ++k) bytes += other;
            ASSERT_EQ(others.size() + fill.size(), at);
            const std::string file = write_file("NODELIST.TAB", bytes);
            std::vector<std::string> read[2];
            for (unsigned width : {64u, 16u}) {  // judged in blocks, and by the check alone
                TextFinder::widest_blocks(width);
                auto s = TextStream::open(file);
                ASSERT_TRUE(s);
                FieldCheck check{cases[i].field, "tx"};
                char buf[100];
                const TextStream::PieceCheck piece_check{&FieldCheck::wanted, &check, static_cast<int>(cases[i].field), ',', ';'};
                for (;;) {
                    s->skip_lines_without(finder, piece_check);
                    if (!s->gets(buf, sizeof buf)) break;
                    read[width == 64 ? 0 : 1].emplace_back(buf);
                }
                shown[width == 64 ? 0 : 1] += check.shown;
            }
            ASSERT_EQ(read[0], read[1]) << "case " << i << " at " << at;
            // Within the first read, nothing but the pieces wanted: across its end, the piece
            // whose end is not buffered is read as it stands besides.
            if (at + 200 > 4096) continue;
            std::vector<std::string> want = {"-\n"};
            want.insert(want.end(), cases[i].read.begin(), cases[i].read.end());
            ASSERT_EQ(read[0], want) << "case " << i << " at " << at;
        }
    }
    TextFinder::widest_blocks(64);
    // The blocks really judged pieces: the check was shown far fewer of them.
    if (TextFinder::blocks() == 64) {
        EXPECT_LT(shown[0] * 2, shown[1]);
    }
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
