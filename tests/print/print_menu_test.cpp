// The print menu in the whole program: its keys, and the exact bytes each print command sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/scripted_console.h"
#include "support/harness.h"
#include "tables/state.h"

namespace {

using mrl::test::RunResult;

// Index order is the sysop names' order (last name first): Aa, Ab, Ac, ... keep file order.
// 0 the zone, 1 the host of net 100 and 2, 3 its nodes, 4 the host of net 200, then its nodes;
// 50 entries fill page 1 and slots 0-17 of page 2.
constexpr int ENTRIES = 50;

std::string sysop(int i) { return std::string("Sam_") + char('A' + i / 26) + char('a' + i % 26); }

// The text get_node gives for an entry: from the system name to the line end.
std::string node_text(int i) {
    const std::string s = sysop(i);
    if (i == 0) return "Zone_Board,Europe," + s + ",49-1-1,9600,CM\n";
    if (i == 1) return "Host_One,Berlin," + s + ",49-30-0,9600,XA\n";
    if (i == 2) return "The_Big_Board,Berlin," + s + ",49-30-1,9600,CM,XA\n";
    if (i == 3) return "Board_Three,Berlin," + s + ",49-30-2,2400\n";
    if (i == 4) return "Host_Two,Munich," + s + ",49-89-0,9600\n";
    return "Board_" + std::to_string(i) + ",Munich," + s + ",49-89-" + std::to_string(i) + ",9600,V32B\n";
}

std::string nodelist() {
    std::string text = ";A nodelist for the print menu's tests\n";
    for (int i = 0; i < ENTRIES; ++i) {
        const char* head = i == 0 ? "Zone,2," : i == 1 ? "Host,100," : i == 4 ? "Host,200," : ",";
        std::string number = i == 0 || i == 1 || i == 4 ? "" : std::to_string(i < 4 ? i - 1 : i - 4) + ",";
        text += head + number + node_text(i);
    }
    return qmfiles::crlf(text);
}

// What the printer gets for a node text: underscores as blanks, CR LF for the line end.
std::string printed(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c == '_' ? ' ' : c;
    }
    return out;
}
std::string printed(int i) { return printed(node_text(i)); }

// A printed list: a line end, the texts in order, a line end.
std::string list_job(std::initializer_list<int> entries) {
    std::string job = "\r\n";
    for (int i : entries) job += printed(i);
    return job + "\r\n";
}

class PrintMenu : public mrl::test::Scenario {
protected:
    void write_fixture(const qmfiles::SetExtras& extras = {}, const std::string& list = nodelist()) {
        write_set(list, extras);
    }
    void SetUp() override {
        Scenario::SetUp();
        write_fixture();
        console.key(keys::Esc);  // closes the about box
    }
    // A new run of the program on the same files, with a fresh script.
    void restart() {
        videoinit();
        mrl::reset_state();
        console = ScriptedConsole{};
        console.key(keys::Esc);
    }

    // Types a search prompt's text, confirms it, and closes the results' pause.
    void search(KeyWord fkey, const char* text) { console.key(fkey).text(text).key(keys::Enter).key(keys::Esc); }

    // The program run until the script is used up, still waiting for a key.
    void run_to_end_of_script() {
        RunResult r = run();
        ASSERT_TRUE(r.script_ended) << "the program ended (status " << r.status << ")";
    }

    static std::string bytes(int row, int col, int n) {
        return screen_row_bytes(kit_screen(), row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n));
    }
    static bool print_menu_in_front() { return bytes(21, 0, 80).find(" [ Print Menu ] ") != std::string::npos; }
    static bool main_menu_in_front() { return bytes(21, 0, 80).find(" [ Main Menu ] ") != std::string::npos; }
};

TEST_F(PrintMenu, OpensOverTheMainMenuAndEscBringsItBack) {
    console.key(keys::F8);
    run_to_end_of_script();
    EXPECT_TRUE(print_menu_in_front());
    EXPECT_EQ(bytes(22, 0, 80).find("f3 - Marked"), 19u);
    EXPECT_EQ(whandle(), mrl::MAIN);

    restart();
    console.keys({keys::F8, keys::Esc});
    run_to_end_of_script();
    EXPECT_TRUE(main_menu_in_front());
    EXPECT_EQ(whandle(), mrl::MAIN);
    EXPECT_TRUE(console.jobs.empty());
}

TEST_F(PrintMenu, CurrentIsTheEntryUnderTheBarAtTheMoment) {
    // Moves in the menu and before it count alike; F4 sends a line end, the text, a line end.
    struct Case {
        const char* name;
        std::vector<KeyWord> before, in_menu;
        int entry;
    } cases[] = {
        {"top row", {}, {}, 0},
        {"bar moved two rows in the menu", {}, {keys::Down, keys::Down}, 2},
        {"second half of the page", {keys::PgDn}, {keys::Down, keys::Down}, 18},
        {"moved on the main screen", {keys::Down, keys::Down, keys::Down}, {}, 3},
        {"Home in the menu", {keys::PgDn}, {keys::Home}, 0},
        {"End in the menu", {}, {keys::End}, 48},
        {"Up from the top of the second half", {keys::PgDn}, {keys::Up}, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        for (KeyWord k : c.before) console.key(k);
        console.key(keys::F8);
        for (KeyWord k : c.in_menu) console.key(k);
        console.key(keys::F4);
        run_to_end_of_script();
        ASSERT_EQ(console.jobs.size(), 1u);
        EXPECT_EQ(console.jobs[0], "\r\n" + printed(c.entry) + "\r\n");
    }
}

TEST_F(PrintMenu, InertKeysDoNothing) {
    console.key(keys::F8);
    run_to_end_of_script();
    const Screen before = kit_screen();

    restart();
    console.keys({keys::F8, keys::F2, keys::F7, keys::F8, keys::F9, keys::ShiftF1, key_for_char('q')});
    run_to_end_of_script();
    EXPECT_EQ(kit_screen().cells, before.cells);
    EXPECT_TRUE(console.jobs.empty());
    EXPECT_EQ(console.suspends, 0) << "F9 opens no shell here";
}

TEST_F(PrintMenu, NothingMarkedOrFoundSendsNothing) {
    struct Case {
        const char* name;
        std::vector<KeyWord> before;
    } cases[] = {
        {"at start", {}},
        {"a search that found nothing", {keys::F4, key_for_char('9'), key_for_char('9'), keys::Enter, keys::Esc}},
        {"one hit, then Del on the main screen", {keys::F3, key_for_char('1'), key_for_char('0'),
                                                  key_for_char('0'), key_for_char('/'), key_for_char('1'),
                                                  keys::Enter, keys::Esc, keys::Ins, keys::Del}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        for (KeyWord k : c.before) console.key(k);
        console.keys({keys::F8, keys::F3, keys::F5});
        run_to_end_of_script();
        EXPECT_TRUE(console.jobs.empty()) << console.printed();
    }
}

TEST_F(PrintMenu, MarkedNodesInTheOrderMarked) {
    console.keys({keys::Down, keys::Down, keys::Ins, keys::Home, keys::Ins, keys::PgDn, keys::Down, keys::Ins});
    console.keys({keys::F8, keys::F3});
    run_to_end_of_script();
    ASSERT_EQ(console.jobs.size(), 1u);
    EXPECT_EQ(console.jobs[0], list_job({2, 0, 17}));
}

TEST_F(PrintMenu, SearchHitsInTheOrderFound) {
    search(keys::F4, "100");
    console.keys({keys::F8, keys::F5});
    run_to_end_of_script();
    ASSERT_EQ(console.jobs.size(), 1u);
    EXPECT_EQ(console.jobs[0], list_job({1, 2, 3}));
}

TEST_F(PrintMenu, OneHitIsPrintedToo) {
    // One hit and an emptied buffer both leave `last` 0; the one hit is still there to print.
    search(keys::F3, "100/1");
    console.keys({keys::F8, keys::F5});
    run_to_end_of_script();
    ASSERT_EQ(console.jobs.size(), 1u);
    EXPECT_EQ(console.jobs[0], list_job({2}));
}

TEST_F(PrintMenu, InsInTheMenuCountsOnlyUntilEsc) {
    console.keys({keys::Ins, keys::F8, keys::Down, keys::Ins, keys::F3, keys::Esc, keys::F8, keys::F3});
    run_to_end_of_script();
    ASSERT_EQ(console.jobs.size(), 2u);
    EXPECT_EQ(console.jobs[0], list_job({0, 1}));
    EXPECT_EQ(console.jobs[1], list_job({0})) << "the main screen's count is as it was";
}

TEST_F(PrintMenu, DelInTheMenuLeavesTheMainScreensListsAlone) {
    search(keys::F4, "100");
    console.keys({keys::Ins, keys::F8, keys::Del, keys::F5, keys::F3, keys::GreyPlus, keys::F4});
    console.keys({keys::Esc, keys::F8, keys::F5, keys::F3});
    run_to_end_of_script();
    ASSERT_EQ(console.jobs.size(), 3u) << console.printed();
    EXPECT_EQ(console.jobs[0], "\r\n" + printed(1) + "\r\n") << "grey + does nothing after Del";
    EXPECT_EQ(console.jobs[1], list_job({1, 2, 3}));
    EXPECT_EQ(console.jobs[2], list_job({1}));
}

TEST_F(PrintMenu, DelInTheMenuDropsASingleHitToo) {
    search(keys::F3, "100/1");
    console.keys({keys::F8, keys::Del, keys::F5, keys::Esc, keys::F8, keys::F5});
    run_to_end_of_script();
    ASSERT_EQ(console.jobs.size(), 1u);
    EXPECT_EQ(console.jobs[0], list_job({2}));
}

TEST_F(PrintMenu, GreyKeysStepOnTheMenusOwnCurrent) {
    // The bar stays where the menu moved it, but the main screen's next step starts from its
    // own `current`.
    search(keys::F4, "100");
    console.keys({keys::F8, keys::GreyPlus, keys::GreyPlus, keys::F4, keys::GreyMinus, keys::F4, keys::Esc});
    console.keys({keys::Ins, keys::GreyPlus, keys::Ins, keys::F8, keys::F3});
    run_to_end_of_script();
    ASSERT_EQ(console.jobs.size(), 3u) << console.printed();
    EXPECT_EQ(console.jobs[0], "\r\n" + printed(3) + "\r\n");
    EXPECT_EQ(console.jobs[1], "\r\n" + printed(2) + "\r\n");
    EXPECT_EQ(console.jobs[2], list_job({2, 2}));
}

TEST_F(PrintMenu, WindowIsSixteenLinesOfTheList) {
    console.keys({keys::F8, keys::Down, keys::F6});
    run_to_end_of_script();
    ASSERT_EQ(console.jobs.size(), 1u);
    std::string expected = "\r\n";
    for (int r = 1; r <= 16; ++r) expected += bytes(r, 1, 78) + "\r\n";
    expected += "\r\n";
    EXPECT_EQ(console.jobs[0], expected);
    EXPECT_EQ(console.jobs[0].size(), 2u + 16 * 80 + 2);
    EXPECT_NE(console.jobs[0].find("Big Board"), std::string::npos) << "characters of the list";
    EXPECT_EQ(console.jobs[0].find('\xC4'), std::string::npos) << "no border";
}

TEST_F(PrintMenu, PrinterNotReadyIsShown) {
    console.printer_fails = true;
    console.keys({keys::F8, keys::F4});
    run_to_end_of_script();
    EXPECT_TRUE(console.jobs.empty());
    EXPECT_GE(console.beeps, 1);
    EXPECT_NE(bytes(10, 0, 80).find("[ Error ]"), std::string::npos);
    EXPECT_NE(bytes(11, 0, 80).find(" Printer not ready: printer not ready "), std::string::npos) << "the reason in the box";

    // A key closes the box and the menu goes on.
    restart();
    console.printer_fails = true;
    console.keys({keys::F8, keys::F6, keys::Enter});
    run_to_end_of_script();
    EXPECT_EQ(bytes(10, 0, 80).find("[ Error ]"), std::string::npos);
    EXPECT_TRUE(print_menu_in_front());
}

TEST_F(PrintMenu, HelpReturnsToThePrintMenu) {
    console.keys({keys::F8, keys::F1, keys::PgDn, keys::Esc, keys::Down, keys::F4});
    run_to_end_of_script();
    EXPECT_TRUE(print_menu_in_front());
    EXPECT_EQ(bytes(2, 0, 80).find("Quaymail Marlet v"), std::string::npos) << "help is closed";
    ASSERT_EQ(console.jobs.size(), 1u) << "the menu's keys work after help";
    EXPECT_EQ(console.jobs[0], "\r\n" + printed(1) + "\r\n");
}

TEST_F(PrintMenu, InformationWindowsCloseWithTheirKeyDiscarded) {
    // x has Alt-X's scan code: if the key that closes a window went on, the program would end.
    console.keys({keys::F8, keys::Enter, key_for_char('x'), keys::Space, key_for_char('x'), keys::F4});
    run_to_end_of_script();
    ASSERT_EQ(console.jobs.size(), 1u);
    EXPECT_TRUE(print_menu_in_front());
}

TEST_F(PrintMenu, F10AndAltXEndTheProgram) {
    for (KeyWord k : {keys::F10, keys::AltX, key_for_char('X')}) {
        SCOPED_TRACE(k);
        restart();
        console.keys({keys::F8, k});
        RunResult r = run();
        EXPECT_TRUE(r.ended);
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(PrintMenu, InsAtTwoHundredIsRefused) {
    for (int i = 0; i < 199; ++i) console.key(keys::Ins);
    console.keys({keys::F8, keys::Down, keys::Ins, keys::Ins, keys::F3});
    run_to_end_of_script();
    EXPECT_EQ(console.beeps, 1);
    ASSERT_EQ(console.jobs.size(), 1u);
    std::string expected = "\r\n";
    for (int i = 0; i < 199; ++i) expected += printed(0);
    expected += printed(1) + "\r\n";
    EXPECT_EQ(console.jobs[0], expected);
}

// Texts without a line end of their own: an added node, and a nodelist line cut at 99
// characters. In a list each is followed by one, so the next text starts on a line of its own;
// F4 sends its closing line end as always.
class PrintMenuTexts : public PrintMenu {
protected:
    void SetUp() override { mrl::test::Scenario::SetUp(); }
};

TEST_F(PrintMenuTexts, TextsWithoutALineEndGetOneInAList) {
    const std::string long_flags = ",CM,XA,V32B,V42B,HST,MNP,XW,U,LONGFLAG1,LONGFLAG2,LONGFLAG3,LONGFLAG4";
    std::string list = qmfiles::crlf(";test\nZone,2,Zone_Board,Europe,Sam_Ab,49-1-1,9600" + long_flags +
                                     "\nHost,100,Host_One,Berlin,Sam_Ac,49-30-0,9600,XA\n");
    qmfiles::SetExtras extras;
    extras.added = "2:100/7,Added_Board,Hamburg,Sam_Aa,49-40-7,9600\n";
    write_fixture(extras, list);
    console.keys({keys::Esc, keys::Ins, keys::Down, keys::Ins, keys::Down, keys::Ins, keys::F8, keys::F3,
                  keys::Home, keys::F4});
    run_to_end_of_script();
    const std::string added = "Added Board,Hamburg,Sam Aa,49-40-7,9600";
    const std::string cut = ("Zone Board,Europe,Sam Ab,49-1-1,9600" + long_flags).substr(0, 99);
    ASSERT_EQ(cut.size(), 99u);
    ASSERT_EQ(console.jobs.size(), 2u);
    EXPECT_EQ(console.jobs[0], "\r\n" + added + "\r\n" + cut + "\r\n" + "Host One,Berlin,Sam Ac,49-30-0,9600,XA\r\n\r\n");
    EXPECT_EQ(console.jobs[1], "\r\n" + added + "\r\n");
}

}  // namespace
