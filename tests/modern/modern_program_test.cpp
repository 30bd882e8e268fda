// The present-day view inside the whole program: Find anywhere on F2 over every node of a set
// (raw list, private net, points, added nodes), the found buffer it fills, the node card on
// Enter; and with MARLET_MODERN unset, empty or "0", the program exactly as without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodelist/index_page.h"
#include "platform/kit.h"
#include "support/harness.h"
#include "tables/state.h"

namespace mrl::test {
namespace {

// A flag string long enough to page the card: 30 flags no table knows.
std::string many_flags() {
    std::string f;
    for (int i = 1; i <= 30; ++i) f += ",ODD" + std::to_string(i);
    return f;
}

const std::string RAW =
    ";S    UMY   Mystic BBS\n"
    ";S a needle in a comment is no node\n"
    "Zone,2,Zone_Two,Europe,Aaron_Zone,1-555-100,9600,CM\n"
    "Host,250,Net_250,City,Bob_Host,1-555-250,9600\n"
    ",1,Plain_One,City,Carl_One,1-555-1,9600,XA\n"
    // NeEdLe lies past the 99 characters a node text is read with.
    ",2,Long_Line,City,Dora_Long,1-555-2,9600,CM,XA,V32B,V42B,HST,MNP,XW,LONGFLAG1,LONGFLAG2,LONGFLAG3,"
    "IBN:deep.NeEdLe.example.org\n"
    ",3,Mystic_Place,City,Eve_Mystic,1-555-3,9600,CM,IBN:mystic.example.org,U,MY\n"
    ",4,Many_Flags,City,Finn_Many,1-555-4,9600" + many_flags() + "\n";

qmfiles::SetExtras extras() {
    qmfiles::SetExtras x;
    x.private_list = qmfiles::crlf("Host,9999,Private_Net,Hidden,Fay_Private,-Unpublished-,300,CM\n"
                                   ",1,Needle_Room,Hidden,Gus_Secret,-Unpublished-,300,XA\n");
    x.point_list = qmfiles::crlf("Boss,2:250/1\n"
                                 ",1,Point_One,City,Hal_Point,-Unpublished-,300,ITN:needle.example.net\n");
    x.added = "2:250/77,Added_BBS,Needleton,Ivy_Added,49-40-1,9600\n";
    return x;
}

class Modern : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        write_set(qmfiles::crlf(RAW), extras());
        set_env("MARLET_MODERN", "1");
    }
    // The address of the entry under the bar, as "net/node.point".
    static std::string current() {
        const index_entry e = entry_at(current_slot());
        return std::to_string(e.net) + "/" + std::to_string(e.node) + "." + std::to_string(e.point);
    }
    // The text of screen row r.
    static std::string row(int r) { return row_text(r); }
    // F2 with `text`; `first` closes the about box when the script begins here.
    void find(const char* text, bool first = true) {
        if (first) console.key(keys::Esc);
        console.key(keys::F2);
        console.text(text);
        console.key(keys::Enter);
    }
    // Goes to net/node with F3 (its closing pause taken by Esc).
    void go_to(const char* address) {
        console.keys({keys::Esc, keys::F3});
        console.text(address);
        console.keys({keys::Enter, keys::Esc});
    }
};

TEST_F(Modern, TheMainMenuOffersFind) {
    console.key(keys::Esc);
    run();
    EXPECT_NE(row(23).find("f2 - Find       f4 - For Net"), std::string::npos) << row(23);
    EXPECT_EQ(row(23).find("f2 - Edit"), std::string::npos);
}

TEST_F(Modern, FindListsEveryNodeOfTheSetWhoseWholeLineHoldsTheText) {
    find("needle");  // the script ends at the closing pause
    const RunResult r = run();
    ASSERT_TRUE(r.script_ended);
    EXPECT_NE(row(0).find("Press any key to Stop Search"), std::string::npos);
    EXPECT_NE(row(19).find("Press any key to continue"), std::string::npos);
    // Raw list (a line past 99 characters), private net, point list, added nodes, in that order;
    // the comment line is no node.
    EXPECT_NE(row(1).find(" 2:250/2.0 "), std::string::npos) << row(1);
    EXPECT_NE(row(2).find(" 2:9999/1.0 "), std::string::npos) << row(2);
    EXPECT_NE(row(3).find(" 2:250/1.1 "), std::string::npos) << row(3);
    EXPECT_NE(row(4).find(" 2:250/77.0 "), std::string::npos) << row(4);
    EXPECT_EQ(row(5).find_first_not_of(" \xE2\x95\x91"), std::string::npos) << row(5);  // the border only
}

TEST_F(Modern, GreyPlusAndMinusStepThroughTheNodesFound) {
    struct Step {
        std::vector<KeyWord> keys;
        const char* lands_on;
    } steps[] = {
        {{}, "250/2.0"},
        {{keys::GreyPlus}, "9999/1.0"},
        {{keys::GreyPlus, keys::GreyPlus}, "250/1.1"},
        {{keys::GreyPlus, keys::GreyPlus, keys::GreyPlus}, "250/77.0"},
        {{keys::GreyPlus, keys::GreyPlus, keys::GreyPlus, keys::GreyPlus}, "250/2.0"},
        {{keys::GreyMinus}, "250/77.0"},
        {{keys::Home, keys::GreyPlus}, "9999/1.0"},  // from wherever the bar was moved
    };
    for (const Step& s : steps) {
        console = ScriptedConsole{};
        reset_state();
        find("needle");
        console.key(keys::Esc);  // the closing pause
        for (KeyWord k : s.keys) console.key(k);
        ASSERT_TRUE(run().script_ended);
        EXPECT_EQ(current(), s.lands_on) << "after " << s.keys.size() << " steps";
    }
}

TEST_F(Modern, FindIgnoresCaseAndTakesAnyPrintableText) {
    find("NEEDLE.EXAMPLE.NET");  // dots and capitals: the point's ITN host
    console.key(keys::Esc);
    ASSERT_TRUE(run().script_ended);
    EXPECT_EQ(current(), "250/1.1");
}

TEST_F(Modern, NothingFoundLeavesTheListAndTheFoundBuffer) {
    go_to("250/3");
    find("no such text anywhere", false);
    console.key(keys::GreyPlus);  // the F3 hit is gone with the refill: nothing to step to
    ASSERT_TRUE(run().script_ended);
    EXPECT_EQ(current(), "250/3.0");
}

// A NUL byte in a line is data to Find: the text after it is found, and a line that begins with
// one is read as the line it is, not run together with the next.
class ModernNulBytes : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        using namespace std::string_literals;
        const std::string raw = "Zone,2,Zone_Two,Europe,Aaron_Zone,1-555-100,9600,CM\n"
                                "Host,250,Net_250,City,Bob_Host,1-555-250,9600\n"
                                "\0 a needle in a line that is no node\n"s
                                ",1,Nul_Flags,City,Carl_One,1-555-1,9600,XA\0,IBN:needle.example.org\n"s
                                ",2,Plain,City,Dora_Two,1-555-2,9600\n"
                                "\0\n"s
                                ",3,After_Nul,City,Eve_Three,1-555-3,9600,ITN:needle.example.net\n";
        write_set(qmfiles::crlf(raw));
        set_env("MARLET_MODERN", "1");
    }
};

TEST_F(ModernNulBytes, FindReadsPastANulAndKeepsItsLineApart) {
    console.keys({keys::Esc, keys::F2});
    console.text("needle");
    console.key(keys::Enter);
    ASSERT_TRUE(run().script_ended);
    EXPECT_NE(row_text(1).find(" 2:250/1.0 "), std::string::npos) << row_text(1);
    EXPECT_NE(row_text(2).find(" 2:250/3.0 "), std::string::npos) << row_text(2);
    EXPECT_EQ(row_text(3).find_first_not_of(" \xE2\x95\x91"), std::string::npos) << row_text(3);
}

// A key while F2 reads the lists stops it; what was found by then is kept, as F7 keeps it.
class ModernManyHits : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        std::string raw = "Zone,2,Zone_Two,Europe,Aaron_Zone,1-555-100,9600,CM\n";
        for (int n = 1; n <= 40; ++n)
            raw += "," + std::to_string(n) + ",Hay_" + std::to_string(n) + ",City,Sysop_" + std::to_string(100 + n) +
                   ",1-555-" + std::to_string(n) + ",9600,IBN:hay.example.org\n";
        write_set(qmfiles::crlf(raw));
        set_env("MARLET_MODERN", "1");
    }
};

TEST_F(ModernManyHits, AKeyStopsTheScanAndTheHitsSoFarAreKept) {
    console.keys({keys::Esc, keys::F2});
    console.text("hay.example");
    console.key(keys::Enter);
    console.key_after_polls(6, keys::Esc);  // pressed while the lines are read
    ASSERT_TRUE(run().script_ended);         // waiting at the closing pause
    int listed = 0;
    for (int r = 1; r <= 16; ++r) listed += row_text(r).find(" 2:2/") != std::string::npos;
    // Read on, 16 nodes would stand in the window at the first pause.
    EXPECT_GE(listed, 1);
    EXPECT_LT(listed, 16) << "the scan went on past the key";
    EXPECT_NE(row_text(19).find("Press any key to continue"), std::string::npos);
}

TEST_F(Modern, TheNodesFoundPrintWithF8F5) {
    find("needle");
    console.keys({keys::Esc, keys::F8, keys::F5});
    ASSERT_TRUE(run().script_ended);
    ASSERT_EQ(console.jobs.size(), 1u);
    const std::string& job = console.jobs[0];
    std::size_t at = 0;
    for (const char* name : {"Long Line,", "Needle Room,", "Point One,", "Added BBS,"}) {
        const std::size_t next = job.find(name, at);
        ASSERT_NE(next, std::string::npos) << name << " in order in:\n" << job;
        at = next;
    }
}

TEST_F(Modern, EnterShowsTheNodeCardWithTheListsOwnLegend) {
    go_to("250/3");
    console.key(keys::Enter);
    ASSERT_TRUE(run().script_ended);
    EXPECT_NE(row(0).find(" Node card "), std::string::npos) << row(0);
    EXPECT_TRUE(screen_shows(kit_screen(), " Address   2:250/3"));
    EXPECT_TRUE(screen_shows(kit_screen(), "   binkp            mystic.example.org port 24554"));
    EXPECT_TRUE(screen_shows(kit_screen(), "   U,MY: Mystic BBS"));
    EXPECT_FALSE(screen_shows(kit_screen(), "BBS Name"));
}

TEST_F(Modern, TheCardReadsTheWholeLine) {
    go_to("250/2");
    console.key(keys::Enter);
    ASSERT_TRUE(run().script_ended);
    EXPECT_TRUE(screen_shows(kit_screen(), "   binkp            deep.NeEdLe.example.org port 24554"));
}

// The card's "Nodelist line" is the line as it stands in its list, keyword and number too, for
// the raw list, the private net and the points; an added node has only its joined text.
TEST_F(Modern, TheCardShowsTheNodesLineAsItStandsInItsList) {
    struct Case {
        const char* find;  // F2 lands on the node; nullptr: F3 to 250/3
        const char* line;
    } cases[] = {
        {nullptr, "   ,3,Mystic_Place,City,Eve_Mystic,1-555-3,9600,CM,IBN:mystic.example.org,U,MY"},
        {"Needle_Room", "   ,1,Needle_Room,Hidden,Gus_Secret,-Unpublished-,300,XA"},
        {"Point_One", "   ,1,Point_One,City,Hal_Point,-Unpublished-,300,ITN:needle.example.net"},
        {"Added_BBS", "   Added_BBS,Needleton,Ivy_Added,49-40-1,9600"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        console = ScriptedConsole{};
        reset_state();
        if (cases[i].find) {
            find(cases[i].find);
            console.key(keys::Esc);
        } else {
            go_to("250/3");
        }
        console.key(keys::Enter);
        ASSERT_TRUE(run().script_ended);
        ASSERT_TRUE(screen_shows(kit_screen(), " Node card ")) << i;
        EXPECT_TRUE(screen_shows(kit_screen(), cases[i].line)) << cases[i].line;
    }
}

TEST_F(Modern, ThePrintMenusEnterShowsTheCardToo) {
    go_to("250/3");
    console.keys({keys::F8, keys::Enter});
    ASSERT_TRUE(run().script_ended);
    EXPECT_TRUE(screen_shows(kit_screen(), " Node card "));
    EXPECT_TRUE(screen_shows(kit_screen(), "   U,MY: Mystic BBS"));
}

TEST_F(Modern, ALongCardPagesAndAnyOtherKeyClosesIt) {
    go_to("250/4");
    ASSERT_TRUE(run().script_ended);
    std::vector<std::string> beneath;
    for (int r = 0; r < 25; ++r) beneath.push_back(row(r));

    struct Case {
        std::vector<KeyWord> keys;
        const char* shows;      // "" when the card is closed
        const char* not_shown;
    } cases[] = {
        {{keys::Enter}, " Page 1 of 2 ", "ODD30"},
        {{keys::Enter, keys::PgDn}, "   ODD30", "ODD1\xE2"},
        {{keys::Enter, keys::PgDn, keys::PgDn}, " Page 2 of 2 ", " Address "},
        {{keys::Enter, keys::PgDn, keys::PgUp}, " Page 1 of 2 ", "ODD30"},
        {{keys::Enter, keys::PgDn, keys::Esc}, "", " Node card "},
        {{keys::Enter, keys::Down}, "", " Node card "},
    };
    for (const Case& c : cases) {
        console = ScriptedConsole{};
        reset_state();
        go_to("250/4");
        for (KeyWord k : c.keys) console.key(k);
        ASSERT_TRUE(run().script_ended);
        if (*c.shows) {
            EXPECT_TRUE(screen_shows(kit_screen(), c.shows)) << c.shows;
        }
        EXPECT_FALSE(screen_shows(kit_screen(), c.not_shown)) << c.not_shown;
        if (!*c.shows) {
            // Closed: the screen beneath is back (Down, the key that closed it, did nothing else).
            for (int r = 0; r < 18; ++r) EXPECT_EQ(row(r), beneath[static_cast<std::size_t>(r)]) << "row " << r;
        }
    }
}

// Without the switch: F2 does nothing, the menu and Enter's window are those of old.
class ModernOff : public Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        write_set(qmfiles::crlf(RAW), extras());
    }
    struct Seen {
        std::vector<std::string> rows;
        std::string printed;
    };
    Seen run_keys(const std::vector<KeyWord>& ks, const char* typed_after_f2 = nullptr) {
        console = ScriptedConsole{};
        reset_state();
        for (KeyWord k : ks) {
            console.key(k);
            if (k == keys::F2 && typed_after_f2) console.text(typed_after_f2);
        }
        run();
        Seen s;
        for (int r = 0; r < 25; ++r) s.rows.push_back(row_text(r));
        s.printed = console.printed();
        return s;
    }
};

TEST_F(ModernOff, F2DoesNothingAndTheScreensAreThoseOfOld) {
    unset_env("MARLET_MODERN");
    const Seen menu = run_keys({keys::Esc});
    EXPECT_NE(menu.rows[23].find("f2 - Edit       f4 - For Net"), std::string::npos) << menu.rows[23];
    const Seen window = run_keys({keys::Esc, keys::Enter});
    bool old_window = false;
    for (const std::string& r : window.rows) old_window |= r.find(" BBS Name   - ") != std::string::npos;
    EXPECT_TRUE(old_window);
    const Seen printed = run_keys({keys::Esc, keys::F3, keys::F8, keys::F4, keys::Esc});

    for (const char* value : std::initializer_list<const char*>{"", "0", nullptr}) {
        if (value) set_env("MARLET_MODERN", value);
        else unset_env("MARLET_MODERN");
        const std::string what = value ? std::string("MARLET_MODERN=\"") + value + "\"" : "MARLET_MODERN unset";
        // F2 and whatever is typed after it change nothing; Enter opens the old window.
        EXPECT_EQ(run_keys({keys::Esc, keys::F2}, "needle").rows, menu.rows) << what;
        EXPECT_EQ(run_keys({keys::Esc, keys::F2, keys::Enter}).rows, window.rows) << what;
        EXPECT_EQ(run_keys({keys::Esc, keys::F2, keys::F3, keys::F8, keys::F4, keys::Esc}).printed, printed.printed)
            << what;
    }
}

}  // namespace
}  // namespace mrl::test
