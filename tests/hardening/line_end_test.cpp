// Carriage returns left in a node text. One just before the line end (a list converted to DOS
// text twice, so its lines end in CR CR LF) ends the text like the newline after it; one with
// more of the line after it is a blank, and every field after it is kept, wherever the text is
// shown or printed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nodelist/node_text.h"
#include "platform/kit.h"
#include "platform/scripted_console.h"
#include "support/harness.h"
#include "tables/state.h"

namespace {

TEST(LineEnds, CarriageReturnsInANodeText) {
    struct Case {
        const char* text;
        int fields;
        const char* second;  // the second field found
        const char* last;    // the last field found
    };
    for (const Case& c : {Case{"Sys,Town,Sysop,1-555-0102\r\n", 4, "Town", "1-555-0102"},
                          Case{"Sys,Town,Sysop,1-555-0102,9600,XA\r\n", 6, "Town", "XA"},
                          Case{"Sys,Town,Sysop,1-555-0102,9600,XA\r\r\r\n", 6, "Town", "XA"},
                          Case{"Sys,Town,Sysop,1-555-0102\r", 4, "Town", "1-555-0102"},
                          Case{"Sys,Town\rOther,Line,Here\n", 4, "Town Other", "Here"},
                          Case{"Sys,Cr\r\rPlace,Sysop,1-555-CR,2400,XA\r\n", 6, "Cr  Place", "XA"},
                          Case{"Sys,\r,Sysop\n", 3, " ", "Sysop"},
                          Case{"\rSys,Town\n", 2, "Town", "Town"},
                          Case{"\r\n", 0, "", ""}}) {
        SCOPED_TRACE(c.text);
        char text[mrl::NODE_TEXT_SIZE];
        std::strcpy(text, c.text);
        char* fields[8];
        const int n = mrl::split_node_record(text, fields, 8);
        EXPECT_EQ(n, c.fields);
        EXPECT_STREQ(fields[1], c.second);
        EXPECT_STREQ(n > 0 ? fields[n - 1] : "", c.last);
        for (int i = 0; i < n; ++i) EXPECT_EQ(std::strchr(fields[i], '\r'), nullptr) << "field " << i;
    }
}

TEST(LineEnds, OnlyTheReturnsInsideTheLineBecomeBlanks) {
    struct Case {
        const char* text;
        const char* after;
    };
    for (const Case& c : {Case{"A\rB\r\n", "A B\r\n"}, Case{"A\r\rB\n", "A  B\n"}, Case{"A\r\r", "A\r\r"},
                          Case{"\rA", " A"}, Case{"AB", "AB"}, Case{"", ""}}) {
        SCOPED_TRACE(c.text);
        char text[16];
        std::strcpy(text, c.text);
        mrl::blank_inner_returns(text);
        EXPECT_STREQ(text, c.after);
    }
}

// A node whose place holds a CR: ",95,CrSys,Cr<CR>Place,CrSysop,1-555-CR,2400,XA".
class InnerReturn : public mrl::test::Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        write_set(qmfiles::crlf("Zone,1,Zone_BBS,Town,Zed_Zone,1-555-0000,9600\n"
                                ",95,CrSys,Cr\rPlace,CrSysop,1-555-CR,2400,XA\n"));
        console.key(keys::Esc);  // the about box
    }
    // Runs the program until it waits with the script used up; the screen is then as shown.
    void run_until_waiting() { ASSERT_TRUE(run().script_ended); }
    // A fresh run whose script brings the bar onto node 95, wherever the index put it.
    void bar_on_the_node() {
        run_until_waiting();
        const int r = row_showing("1:1/95.0");
        ASSERT_GE(r, 1);
        console = ScriptedConsole{};
        videoinit();
        mrl::reset_state();
        console.key(keys::Esc);
        for (int i = 1; i < r; ++i) console.key(keys::Down);
    }
    static int row_showing(std::string_view text) {
        for (int r = 0; r < 25; ++r)
            if (mrl::test::row_text(r).find(text) != std::string::npos) return r;
        return -1;
    }
};

TEST_F(InnerReturn, TheListRowKeepsEveryField) {
    run_until_waiting();
    const int r = row_showing("1:1/95.0");
    ASSERT_GE(r, 0) << mrl::test::row_text(1) << "\n" << mrl::test::row_text(2);
    EXPECT_NE(mrl::test::row_text(r).find("CrSysop        CrSys              Cr Place  1-555-CR       2400"),
              std::string::npos)
        << mrl::test::row_text(r);
}

TEST_F(InnerReturn, TheNodeWindowKeepsEveryField) {
    bar_on_the_node();
    console.key(keys::Enter);
    run_until_waiting();
    for (const char* shown : {"Cr Place", "CrSysop", "1-555-CR", "2400", "Bark and Wazoo file/update"})
        EXPECT_GE(row_showing(shown), 0) << shown;
}

TEST_F(InnerReturn, ThePhoneSearchShowsTheWholeLine) {
    console.key(keys::F5).text("555-CR").key(keys::Enter);
    run_until_waiting();
    EXPECT_GE(row_showing("CrSys,Cr Place,CrSysop,1-555-CR,2400,XA"), 0) << mrl::test::row_text(1);
}

TEST_F(InnerReturn, PrintingTheCurrentNodeSendsTheCrAsABlank) {
    bar_on_the_node();
    console.keys({keys::F8, keys::F4});
    run_until_waiting();
    ASSERT_EQ(console.jobs.size(), 1u);
    EXPECT_EQ(console.jobs[0], "\r\nCrSys,Cr Place,CrSysop,1-555-CR,2400,XA\r\n\r\n");
}

}  // namespace
