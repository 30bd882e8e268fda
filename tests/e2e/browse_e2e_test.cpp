// The real program in a real terminal (a tmux pane) on the FidoNet nodelist of August 1989,
// indexed by marlet-mkindex: the first screen, PgDn, End, Home, Ctrl-PgDn and x, each list row
// checked against the nodelist's own line for that entry.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/node_set.h"
#include "nodelist/index_page.h"
#include "support/files_support.h"
#include "support/tmux_set_test.h"
#include "tables/state.h"

namespace {

using files_test::get_file;

namespace fs = std::filesystem;
using e2e::fit;

class BrowseE2E : public mrl::test::TmuxSetTest {
protected:
    void SetUp() override {
        TmuxSetTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) index_real_nodelist("NODELIST.216");
        if (IsSkipped() || HasFatalFailure()) return;
        index_ = get_file(dir_ / "set" / "USERLIST.QMX");
        nodelist_ = get_file(dir_ / "set" / "NODELIST.216");
        max_page_ = static_cast<std::uint32_t>(index_.size() / mrl::PAGE_SIZE - 1);
        ASSERT_GE(max_page_, 11u);
    }

    // The list row for slot `slot` of page `page`, worked out from the index and the nodelist
    // text at the entry's node_ref, as the terminal shows it (UTF-8).
    std::string expected_row(std::uint32_t page, int slot) const {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(index_.data()) + page * mrl::PAGE_SIZE;
        const mrl::index_entry e = mrl::entry_at(slot, bytes);
        std::string line = nodelist_.substr(e.node_ref, 99);  // a node text is one line of 99 at most
        line = line.substr(0, line.find_first_of("\r\n"));
        for (char& c : line)
            if (c == '_') c = ' ';
        std::vector<std::string> fields = e2e::split_fields(line);
        fields.resize(5);
        std::string row = " " + std::to_string(e.zone) + ":" + std::to_string(e.net) + "/" +
                          std::to_string(e.node) + "." + std::to_string(e.point) + " ";
        if (row.size() < 14) row.resize(14, ' ');  // a longer address stays whole
        row += fit(fields[2].substr(0, 14), 14) + " " + fit(fields[0].substr(0, 18), 18) + " " +
               fit(fields[1].substr(0, 9), 9) + " " + fit(fields[3].substr(0, 14), 14) + " " +
               fit(fields[4].substr(0, 4), 4);
        row = fit(row.substr(0, 78), 78);
        return "║" + e2e::utf8_of(row) + "║";
    }

    // True when the pane's list rows show half `half` of page `page`.
    bool shows(TmuxSession& t, std::uint32_t page, int half, std::string* diff = nullptr) const {
        std::vector<std::string> rows = t.rows();
        if (rows.size() < 17) return false;
        for (int r = 0; r < 16; ++r) {
            std::string want = expected_row(page, 16 * half + r);
            if (rows[r + 1] != want) {
                if (diff) *diff = "row " + std::to_string(r) + "\n got: " + rows[r + 1] + "\nwant: " + want;
                return false;
            }
        }
        return true;
    }

    void expect_shows(TmuxSession& t, std::uint32_t page, int half, const char* after) {
        bool ok = t.wait_until([&](const std::string&) { return shows(t, page, half); });
        std::string diff;
        shows(t, page, half, &diff);
        EXPECT_TRUE(ok) << "after " << after << ": page " << page << " half " << half << "\n" << diff;
        // The bar on the first row of the list alone.
        std::vector<std::string> sgr = t.rows(true);
        ASSERT_GE(sgr.size(), 3u);
        EXPECT_NE(sgr[1].substr(0, 40), sgr[2].substr(0, 40)) << "no bar on the first row after " << after;
    }

    std::string index_, nodelist_;
    std::uint32_t max_page_ = 0;
};

TEST_F(BrowseE2E, PagesThroughTheAugust1989Nodelist) {
    TmuxSession t;
    ASSERT_TRUE(t.started());
    ASSERT_NO_FATAL_FAILURE(start_marlet(t));  // the about box goes away by itself
    expect_shows(t, 1, 0, "the start");
    EXPECT_NE(t.screen().find("[ Main Menu ]"), std::string::npos);

    t.send_key("NPage");
    expect_shows(t, 1, 1, "PgDn");
    t.send_key("End");
    expect_shows(t, max_page_, 1, "End");
    t.send_key("Home");
    expect_shows(t, 1, 0, "Home");
    t.send_key("C-NPage");
    expect_shows(t, 11, 0, "Ctrl-PgDn");

    t.send_key("x");
    EXPECT_TRUE(t.wait_for("marlet-exit=0")) << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "0") << "still on the alternate screen";
}

}  // namespace
