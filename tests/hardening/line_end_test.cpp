// A carriage return left in a node text (a list converted to DOS text twice, so its lines end in
// CR CR LF) ends the text like the newline after it: no field keeps it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nodelist/node_text.h"

namespace {

TEST(LineEnds, CarriageReturnEndsTheNodeText) {
    struct Case {
        const char* text;
        int fields;
        const char* last;  // the last field found
    };
    for (const Case& c : {Case{"Sys,Town,Sysop,1-555-0102\r\n", 4, "1-555-0102"},
                          Case{"Sys,Town,Sysop,1-555-0102,9600,XA\r\n", 6, "XA"},
                          Case{"Sys,Town\rOther,Line,Here\n", 2, "Town"},
                          Case{"\r\n", 0, ""}}) {
        SCOPED_TRACE(c.text);
        char text[mrl::NODE_TEXT_SIZE];
        std::strcpy(text, c.text);
        char* fields[8];
        const int n = mrl::split_node_record(text, fields, 8);
        EXPECT_EQ(n, c.fields);
        EXPECT_STREQ(n > 0 ? fields[n - 1] : "", c.last);
        for (int i = 0; i < n; ++i) EXPECT_EQ(std::strchr(fields[i], '\r'), nullptr) << "field " << i;
    }
}

}  // namespace
