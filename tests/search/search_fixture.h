// Searches on small sets written with the shared writers: the index and nodelist opened as
// start-up leaves them, the main screen's windows open with page 1 drawn, and the screen kept
// at every wait for a key (each pause of a search is one such wait).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripted_console.h"
#include "platform/screen.h"
#include "support/colours.h"
#include "support/harness.h"
#include "writers/qm_files.h"

namespace mrl::test {

class SearchTest : public Scenario {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes NODELIST.001 (LF lines in `text` become CR LF) and returns its nodes in file
    // order, node_ref pointing at each line's system name as the writers compute it.
    std::vector<qmfiles::IndexEntry> write_nodelist(std::string_view text);
    // Writes USERLIST.QMX with `entries` in the order given, 32 a page (the unused slots of the
    // last page all zero).
    void write_index(const std::vector<qmfiles::IndexEntry>& entries);
    // Opens both as start-up does (Qm, Nd, MAX_PAGE) and the main screen with page 1 drawn.
    void open_set();

    // The screen as it stood at each wait for a key, in order.
    static std::vector<Screen>& waits();

    // Row r (0-15) of the results window's inside, 78 code-page-437 bytes.
    static std::string found_row(const Screen& s, int r);
    // How many of the results window's 16 rows hold anything but blanks.
    static int found_lines(const Screen& s);
    // The prompt line's inside, 78 bytes.
    static std::string user_row(const Screen& s);
    // True when `s` shows the pause prompt in the prompt line, in the pause colour.
    static bool shows_pause(const Screen& s);
};

// One node line "keyword,number,system,place,sysop,phone,baud,flags" with LF.
std::string node_line(std::string_view keyword, int number, std::string_view system,
                      std::string_view place, std::string_view sysop, std::string_view phone,
                      std::string_view baud = "9600", std::string_view flags = "XA");

// `count` plain nodes numbered from `first`, sysops Sysop_<n>, phones 1-555-<n>.
std::string plain_nodes(int first, int count);

}  // namespace mrl::test
