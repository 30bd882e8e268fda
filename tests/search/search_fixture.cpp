/*
 * Sets up small nodelists and indexes for search tests and reads the results off saved screens. A
 * test writes the nodelist, writes an index from the returned entries and then opens the set,
 * which loads the program's globals and draws page 1. From then on a hook saves the screen at
 * waits, and the row helpers pick those copies apart after the search has returned.
 */
#include "search/search_fixture.h"

#include <string>

#include "browser/list_view.h"
#include "loop/main_screen.h"
#include "nodelist/index_page.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "tables/state.h"

namespace mrl::test {

namespace {

// Cleared on both sides of a test, since this list outlives the fixture object.
std::vector<Screen> seen_at_waits;

void keep_screen() { seen_at_waits.push_back(kit_screen()); }


}  // namespace

void SearchTest::SetUp() {
    Scenario::SetUp();
    use_distinct_colours();
    seen_at_waits.clear();
}

void SearchTest::TearDown() {
    seen_at_waits.clear();
    wcloseall();
    Scenario::TearDown();
}

std::vector<qmfiles::IndexEntry> SearchTest::write_nodelist(std::string_view text) {
    // Parsing the same CR LF bytes that go to disk keeps each node_ref in step with the file;
    // offsets taken from the LF text would fall a byte short for every line before.
    const std::string bytes = qmfiles::crlf(text);
    write_file("NODELIST.001", bytes);
    return qmfiles::parse_nodelist(bytes, 0, qmfiles::first_zone(bytes)).entries;
}

void SearchTest::write_index(const std::vector<qmfiles::IndexEntry>& entries) {
    write_file("USERLIST.QMX", qmfiles::userlist_bytes(entries));
}

void SearchTest::open_set() {
    Qm = BinaryStream::open(path("USERLIST.QMX"));
    Nd = TextStream::open(path("NODELIST.001"));
    ASSERT_TRUE(Qm && Nd) << "the set in " << dir() << " cannot be opened";
    // Pages are numbered from 0 and entries begin on page 1, so a file of three pages gives 2.
    MAX_PAGE = static_cast<std::uint32_t>(Qm->size() / PAGE_SIZE - 1);
    opening(version, banner, qm_colors);
    page_count = 1;
    get_buffer(1);
    display_buffer(0);
    line_count = set_cursor_start(qm_colors);
    kbinfo.idle_hook = keep_screen;
}

std::vector<Screen>& SearchTest::waits() { return seen_at_waits; }

std::string SearchTest::found_row(const Screen& s, int r) { return screen_row_bytes(s, r + 1).substr(1, 78); }

int SearchTest::found_lines(const Screen& s) {
    int n = 0;
    for (int r = 0; r < 16; ++r)
        if (found_row(s, r).find_first_not_of(' ') != std::string::npos) ++n;
    return n;
}

std::string SearchTest::user_row(const Screen& s) { return screen_row_bytes(s, 19).substr(1, 78); }

bool SearchTest::shows_pause(const Screen& s) {
    const std::string prompt = " Press any key to continue.....";
    // Offset 10 inside the row is screen column 11, as the frame takes column 0; the 31-character
    // prompt is checked for colour at its first and last cells, columns 11 and 41.
    return user_row(s).substr(10, prompt.size()) == prompt && s.at(19, 11).attr == colour(PROMPT) &&
           s.at(19, 11 + static_cast<int>(prompt.size()) - 1).attr == colour(PROMPT);
}


std::string node_line(std::string_view keyword, int number, std::string_view system,
                      std::string_view place, std::string_view sysop, std::string_view phone,
                      std::string_view baud, std::string_view flags) {
    std::string s(keyword);
    s += "," + std::to_string(number) + "," + std::string(system) + "," + std::string(place) + "," +
         std::string(sysop) + "," + std::string(phone) + "," + std::string(baud);
    if (!flags.empty()) s += "," + std::string(flags);
    return s + "\n";
}

std::string plain_nodes(int first, int count) {
    std::string s;
    for (int n = first; n < first + count; ++n) {
        const std::string num = std::to_string(n);
        s += node_line("", n, "Board_" + num, "Place", "Sysop_" + num, "1-555-" + num);
    }
    return s;
}

}  // namespace mrl::test
