// The print menu in a real terminal: the built marlet in a tmux pane, on a set made by
// marlet-mkindex, printing to the destination MARLET_PRINTER names.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/tmux_set_test.h"

namespace fs = std::filesystem;

namespace {

const std::string kMarlet = mrl::test::built_program("marlet");

// The keywords, numbers and underscores matter: the printed text expected below has lost all
// three.
const char* const kNodelist =
    ";A nodelist for the print journey\r\n"
    "Zone,2,Zone_Board,Europe,Sam_Aa,49-1-1,9600,CM\r\n"
    "Host,100,Host_One,Berlin,Sam_Ab,49-30-0,9600,XA\r\n"
    ",1,The_Big_Board,Berlin,Sam_Ac,49-30-1,9600,CM,XA\r\n";

class PrintJourney : public mrl::test::TmuxSetTest {
protected:
    void SetUp() override {
        TmuxSetTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it has to be
        // checked here.
        if (IsSkipped() || HasFatalFailure()) return;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is indexed.
        std::ofstream(dir_ / "nodelist.txt", std::ios::binary) << kNodelist;
        index_nodelist((dir_ / "nodelist.txt").string());
    }

    // Starts marlet in the pane with MARLET_PRINTER set, past the about box to the main screen.
    void start(TmuxSession& t, const std::string& printer) {
        // PATH leads to the set, as the working directory is its parent. The single quotes keep a
        // printer value with blanks, pipes or semicolons in one piece.
        t.run("clear; cd '" + dir_.string() + "'; PATH='" + (dir_ / "set").string() + "':$PATH MARLET_PRINTER='" + printer + "' '" +
              kMarlet + "'; echo marlet-exit=$?");
        ASSERT_TRUE(t.wait_for(" [ Main Menu ] ")) << t.screen();
        t.send_key("Escape");  // closes the about box
        // Later keys must wait until the box has gone, or it could take them.
        ASSERT_TRUE(t.wait_until([](const std::string& s) { return s.find("Marlet Nodelist Browser") == std::string::npos; }))
            << t.screen();
    }

    // A file that does not exist yet reads as empty, so a test can poll it before anything is
    // printed.
    std::string file_bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

};

TEST_F(PrintJourney, CurrentNodeGoesToThePrinterFile) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    const std::string printed = (dir_ / "printed.txt").string();
    start(t, printed);
    t.send_key("F8");
    ASSERT_TRUE(t.wait_for(" [ Print Menu ] ")) << t.screen();
    t.send_key("F4");
    // No key has moved the bar, so the current node is the zone line, the first entry.
    const std::string want = "\r\nZone Board,Europe,Sam Aa,49-1-1,9600,CM\r\n\r\n";
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return file_bytes(printed) == want; }))
        << "printed: [" << file_bytes(printed) << "]";
    t.send_key("Escape");
    EXPECT_TRUE(t.wait_for(" [ Main Menu ] ")) << t.screen();
    t.send_key("F10");
    EXPECT_TRUE(t.wait_for("marlet-exit=0")) << t.screen();
    // Read again after the exit, to show that leaving adds nothing to the output.
    EXPECT_EQ(file_bytes(printed), want);
}

TEST_F(PrintJourney, AFailingSpoolerIsShown) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    // The leading bar makes the rest a command, and the message below quotes it without the bar.
    // cat takes all the input first, so the failure seen is the exit status 3 and not a broken
    // pipe.
    start(t, "|cat >/dev/null; exit 3");
    t.send_key("F8");
    ASSERT_TRUE(t.wait_for(" [ Print Menu ] ")) << t.screen();
    t.send_key("F4");
    EXPECT_TRUE(t.wait_for(" Printer not ready: cat >/dev/null; exit 3 exited with status 3 ")) << t.screen();
    EXPECT_TRUE(t.wait_for("[ Error ]")) << t.screen();
    t.send_key("Enter");
    EXPECT_TRUE(t.wait_until([](const std::string& s) { return s.find("[ Error ]") == std::string::npos; }))
        << t.screen();
    // A failed print leaves the program's own exit status at 0.
    t.send_key("F10");
    EXPECT_TRUE(t.wait_for("marlet-exit=0")) << t.screen();
}

}  // namespace
