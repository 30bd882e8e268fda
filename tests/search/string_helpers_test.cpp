// The substring test and the two line helpers of the text searches.
#include <gtest/gtest.h>

#include <string>

#include "search/str_pos.h"
#include "search/text_search.h"

namespace {

// expected counts characters from 1: SMITH in GOLDSMITH is at 5. -1 means no match, which is also
// the answer for an empty pattern or text.
struct StrPosCase {
    const char* pattern;
    const char* text;
    int fold;
    int expected;
};

class StrPos : public ::testing::TestWithParam<StrPosCase> {};

TEST_P(StrPos, FindsFirstCompleteMatch) {
    const auto& c = GetParam();
    EXPECT_EQ(mrl::str_pos(c.pattern, c.text, c.fold), c.expected)
        << "'" << c.pattern << "' in '" << c.text << "' fold " << c.fold;
}

// In AAB the first A starts a match, the second A breaks it and is not tried as a new start, and
// the B left over cannot begin AB, hence -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrPos,
    ::testing::Values(StrPosCase{"AB", "AAB", 0, -1},  // a partial match is not re-examined
                      StrPosCase{"AB", "XAB", 0, 2}, StrPosCase{"A", "A", 0, 1},
                      StrPosCase{"SMITH", "GOLDSMITH", 0, 5}, StrPosCase{"", "TEXT", 0, -1},
                      StrPosCase{"TEXT", "", 0, -1}, StrPosCase{"", "", 1, -1},
                      StrPosCase{"smith", "GOLDSMITH", 0, -1}, StrPosCase{"smith", "GOLDSMITH", 1, 5},
                      StrPosCase{"SMITH", "goldsmith", 1, 5},
                      StrPosCase{"SMITH", "goldsmith", 0x100, -1},  // only the low byte counts
                      StrPosCase{"JOHN", "JOHNSON", 1, 1}, StrPosCase{"SON", "JOHNSON", 1, 5},
                      StrPosCase{"LONGER", "LONG", 1, -1}, StrPosCase{"555-12", "1-555-123", 0, 3},
                      StrPosCase{"555-12", "1-555-213", 0, -1},
                      StrPosCase{"\xe4", "\xc4", 1, -1}));  // only a-z are folded

// Apart from the leading comma, the result is the number of characters before the comma. It serves
// as the count for str_delete: 3 takes Hub away and leaves its comma, while 1 for a leading comma
// takes the comma itself.
TEST(Pos, CommaPlaces) {
    EXPECT_EQ(mrl::pos("", ','), -1);
    EXPECT_EQ(mrl::pos(",12,Board", ','), 1);  // a leading comma is at 1, not 0
    EXPECT_EQ(mrl::pos("Hub,12,Board", ','), 3);
    EXPECT_EQ(mrl::pos("no comma here", ','), -1);
    EXPECT_EQ(mrl::pos("a,", ','), 1);
}

struct DeleteCase {
    const char* before;
    int start, n;
    const char* after;
};

TEST(StrDelete, Cases) {
    // A count past the end is cut to what is there; a start at or past the end, or a count of zero
    // or less, leaves the text as it was.
    const DeleteCase cases[] = {
        {"Hub,12,Board", 0, 3, ",12,Board"}, {",12,Board", 0, 1, "12,Board"},
        {"abcdef", 2, 2, "abef"},            {"abcdef", 2, 4, "ab"},
        {"abcdef", 2, 99, "ab"},             {"abcdef", 6, 1, "abcdef"},
        {"abcdef", 9, 1, "abcdef"},          {"abcdef", 0, -1, "abcdef"},
        {"abcdef", 1, 0, "abcdef"},          {"", 0, 3, ""},
    };
    for (const auto& c : cases) {
        char buf[32];
        // str_delete edits in place, so it gets a writable copy rather than the literal.
        std::snprintf(buf, sizeof buf, "%s", c.before);
        mrl::str_delete(buf, c.start, c.n);
        EXPECT_STREQ(buf, c.after) << c.before << " from " << c.start << " count " << c.n;
    }
}

TEST(StrDelete, KeywordThenTheFieldsBeforeTheBoard) {
    // What the text searches do to a keyword line before they show it.
    char line[100] = "Hub,100,Some_BBS,Big_City,John_Smith,1-555-555-012,9600,XA\n";
    mrl::str_delete(line, 0, mrl::pos(line, ','));
    EXPECT_STREQ(line, ",100,Some_BBS,Big_City,John_Smith,1-555-555-012,9600,XA\n");
    // The three calls remove the comma, then 100, then the next comma, which leaves the line
    // starting at the board.
    for (int i = 0; i < 3; ++i) mrl::str_delete(line, 0, mrl::pos(line, ','));
    EXPECT_STREQ(line, "Some_BBS,Big_City,John_Smith,1-555-555-012,9600,XA\n");
}

}  // namespace
