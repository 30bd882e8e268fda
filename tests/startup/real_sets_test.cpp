// Start-up and the readers over sets built from real published nodelists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nodelist/index_page.h"
#include "nodelist/node_text.h"
#include "platform/kit.h"
#include "startup/startup.h"
#include "support/files_support.h"
#include "support/harness.h"
#include "tables/state.h"
#include "writers/qm_files.h"

namespace {

using files_test::get_file;

// Builds sets from whole nodelists in the shared data directory, starts the program on them and
// holds what the readers return against what the writer reported. One test follows each index
// entry to its node text, another makes a complete run, and a last one reaches a set with a
// private list through a mapped drive. Each test skips itself when its nodelist is not there.
const char* const REAL_LISTS[] = {"NODELIST.216", "NODELIST.362", "NODELIST.122", "TQWNET.233"};

// The third comma-separated field of a node text as stored (empty fields kept): the sysop;
// false when the text (a line cut after 99 characters) does not hold it whole.
bool sysop_field(const std::string& text, std::string& field) {
    // A missing comma is passed on as npos, so one check at the end covers all three searches. In
    // "Board_One,Place,Sysop_One,1-1" the commas are at 9, 15 and 25, and the field is the 9
    // characters from 16. A line feed may also close the field; without either, the text was cut
    // inside it.
    std::size_t a = text.find(',');
    std::size_t b = a == std::string::npos ? a : text.find(',', a + 1);
    std::size_t c = b == std::string::npos ? b : text.find_first_of(",\n", b + 1);
    if (c == std::string::npos) return false;
    field = text.substr(b + 1, c - b - 1);
    return true;
}

class RealSet : public mrl::test::Scenario, public ::testing::WithParamInterface<const char*> {
protected:
    // The named real nodelist's bytes; skips the test when the shared data is absent.
    std::string real_list(const char* name) {
        const std::string data = mrl::test::shared_data_dir();
        // An empty string stands for "not there". The skip itself has to be made by the calling
        // test, because GTEST_SKIP() returns only from the function it is written in.
        if (data.empty() || !std::filesystem::exists(data + "/" + name)) return {};
        return get_file(data + "/" + name);
    }
};

TEST_P(RealSet, EveryEntryLeadsToItsNodeText) {
    const std::string bytes = real_list(GetParam());
    if (bytes.empty()) GTEST_SKIP() << "the real nodelists are not here (" << mrl::test::shared_data_where() << ")";
    qmfiles::SetExtras extras;
    extras.nodelist_number = qmfiles::nodelist_number_for(GetParam());
    qmfiles::SetSummary summary;
    write_set(bytes, extras, "set", &summary);
    // QM.SYS lies in "set" and not in the current directory, so it is found through PATH.
    set_env("PATH", path("set"));

    ASSERT_EQ(mrl::find_files(), 1);
    ASSERT_GT(summary.nodes, 0u);
    EXPECT_EQ(mrl::MAX_PAGE, summary.pages);
    EXPECT_EQ(mrl::point_list + mrl::private_list + mrl::nodes_added, 0);

    std::size_t checked = 0, named = 0;
    for (std::uint32_t page = 1; page <= mrl::MAX_PAGE; ++page) {
        mrl::get_buffer(page);
        // The last page may have unused slots, so the walk stops at the number of nodes written
        // and not at the end of the page.
        for (int slot = 0; slot < mrl::SLOTS && checked < summary.nodes; ++slot, ++checked) {
            const mrl::index_entry e = mrl::entry_at(slot);
            ASSERT_LT(e.node_ref, mrl::ADDED_BASE);
            char text[mrl::NODE_TEXT_SIZE] = "";
            mrl::get_node(e.node_ref, text);
            // split_node_record() below is given the buffer itself, so the messages and the sysop
            // check use this copy.
            const std::string whole = text;
            ASSERT_FALSE(whole.empty()) << "page " << page << " slot " << slot;
            ASSERT_LE(whole.size(), 99u);
            // The index stores the sysop field of the very line the entry points at.
            std::string sysop;
            if (sysop_field(whole, sysop)) {
                // The index has room for 15 characters of the name, so the expected name is cut to
                // the same length.
                EXPECT_EQ(e.name, qmfiles::stored_sysop_name(sysop).substr(0, 15))
                    << "page " << page << " slot " << slot << ": " << whole;
                ++named;
            }
            char* fields[8];
            EXPECT_GE(mrl::split_node_record(text, fields, 8), 1) << whole;
        }
    }
    EXPECT_EQ(checked, summary.nodes);
    // Lines cut before the end of the sysop field are not compared. This bound keeps the test from
    // passing with hardly any names checked: of 6170 nodes, more than 5553 must have been.
    EXPECT_GT(named, summary.nodes * 9 / 10);
    // Past the last page: all-zero entries.
    mrl::get_buffer(mrl::MAX_PAGE + 1);
    EXPECT_EQ(mrl::entry_at(0).node_ref, 0u);
}

TEST_P(RealSet, WholeRunStartsAndEnds) {
    const std::string bytes = real_list(GetParam());
    if (bytes.empty()) GTEST_SKIP() << "the real nodelists are not here (" << mrl::test::shared_data_where() << ")";
    write_set(bytes);
    console.keys({keys::Esc, keys::F10});
    mrl::test::RunResult r = run();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(console.beeps, 0);
}

// A test name may hold only letters, digits and underscores, so NODELIST.216 becomes NODELIST_216.
INSTANTIATE_TEST_SUITE_P(Lists, RealSet, ::testing::ValuesIn(REAL_LISTS), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (c == '.') c = '_';
    return n;
});

// A suite of its own for a test with one fixed list; it is not instantiated with parameters, so
// GetParam() must not be used in it.
class RealDosSet : public RealSet {};

// A DOS installation copied to a Linux disk: upper-case names, QM.SYS naming the directory
// through drive C: in lower case, and QM.SYS itself in lower case.
TEST_F(RealDosSet, LowerCaseDrivePathFindsUpperCaseFiles) {
    const std::string bytes = real_list("NODELIST.216");
    if (bytes.empty()) GTEST_SKIP() << "the real nodelists are not here (" << mrl::test::shared_data_where() << ")";
    qmfiles::SetExtras extras;
    extras.nodelist_number = 216;
    extras.nodelist_path = "c:\\fd\\nodelist\\";
    extras.private_list = qmfiles::text_list_bytes({"Pvt,1,Private_Board,Somewhere,Jane_Doe,-Unpublished-,9600,CM"});
    write_set(bytes, extras, "FD/NODELIST");
    std::filesystem::rename(path("FD/NODELIST/QM.SYS"), path("FD/NODELIST/qm.sys"));
    set_env("PATH", path("FD/NODELIST"));
    set_env("MARLET_DRIVE_C", dir());

    ASSERT_EQ(mrl::find_files(), 1);
    EXPECT_EQ(mrl::private_list, 1);
    // The 6170 nodes and the one private entry are rounded up to whole pages of 32: 6202 / 32
    // gives 193.
    EXPECT_EQ(mrl::MAX_PAGE, (6170u + 1 + 31) / 32);
    bool found_private = false;
    for (std::uint32_t page = 1; page <= mrl::MAX_PAGE && !found_private; ++page) {
        mrl::get_buffer(page);
        for (int slot = 0; slot < mrl::SLOTS; ++slot) {
            const std::uint32_t ref = mrl::slot_node_ref(slot);
            // References from PRIVATE_BASE up to, but not including, POINT_BASE belong to the
            // private list.
            if (ref < mrl::PRIVATE_BASE || ref >= mrl::POINT_BASE) continue;
            char text[mrl::NODE_TEXT_SIZE] = "";
            mrl::get_node(ref, text);
            EXPECT_STREQ(text, "Private_Board,Somewhere,Jane_Doe,-Unpublished-,9600,CM\n");
            // The text starts after the line's first two fields, "Pvt,1", and the index holds the
            // sysop with the last name first: Jane_Doe becomes "Doe Jane".
            EXPECT_STREQ(mrl::entry_at(slot).name, "Doe Jane");
            found_private = true;
        }
    }
    EXPECT_TRUE(found_private);
}

}  // namespace
