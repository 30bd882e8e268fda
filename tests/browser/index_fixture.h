// An index whose every entry tells where it lies: the entry in slot s of page p is node
// 1:p/s.0 with sysop "Sysop p s", its text in a raw nodelist. Written with the shared writers
// into a fresh directory and opened as start-up opens it (Qm, Nd, MAX_PAGE).
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "browser/browser_fixture.h"
#include "browser/list_view.h"
#include "nodelist/index_page.h"
#include "writers/qm_files.h"

namespace mrl::test {

class IndexedList : public ListWindow {
protected:
    void SetUp() override {
        ListWindow::SetUp();
        const std::string made = mrl::test::make_temp_dir("marlet-list");
        ASSERT_FALSE(made.empty());
        dir_ = made;
    }
    void TearDown() override {
        ListWindow::TearDown();  // closes the streams
        std::filesystem::remove_all(dir_);
    }

    // An index of `pages` full entry pages (0: the header page alone), opened.
    void write_index(int pages) {
        std::string nodelist = ";S A nodelist for the list tests\r\n";
        std::vector<qmfiles::IndexEntry> entries;
        for (int p = 1; p <= pages; ++p) {
            for (int s = 0; s < SLOTS; ++s) {
                const std::string lead = "," + std::to_string(s) + ",";
                qmfiles::IndexEntry e;
                e.node_ref = static_cast<std::uint32_t>(nodelist.size() + lead.size());
                e.name = "Sysop " + std::to_string(p) + " " + std::to_string(s);
                e.address = {1, static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(s), 0};
                entries.push_back(e);
                nodelist += lead + "Board_" + std::to_string(p) + "_" + std::to_string(s) + ",Place,Sysop_" +
                            std::to_string(p) + "_" + std::to_string(s) + ",1-555-0100,9600,CM\r\n";
            }
        }
        std::string userlist = qmfiles::userlist_bytes(entries);
        if (pages == 0) userlist.resize(qmfiles::PAGE_SIZE);  // the header page only
        header_ = userlist.substr(0, qmfiles::PAGE_SIZE);
        std::string error;
        ASSERT_TRUE(qmfiles::write_file(dir_ + "/USERLIST.QMX", userlist, error)) << error;
        ASSERT_TRUE(qmfiles::write_file(dir_ + "/NODELIST.001", nodelist, error)) << error;
        Qm = BinaryStream::open(dir_ + "/USERLIST.QMX");
        Nd = TextStream::open(dir_ + "/NODELIST.001");
        ASSERT_TRUE(Qm && Nd);
        MAX_PAGE = static_cast<std::uint32_t>(Qm->size() / PAGE_SIZE - 1);
        ASSERT_EQ(MAX_PAGE, static_cast<std::uint32_t>(pages));
    }

    // The browsing position as the loop would have it, drawn.
    void put_at(std::uint32_t page, std::int32_t half, std::int16_t row) {
        page_count = page;
        pages_read = half;
        get_buffer(page);
        display_buffer(half);
        line_count = row;
        move_cursor(row, BAR_PLACED, qm_colors);
    }

    // The address column a list row shows for the entry of slot s on page p.
    static std::string address_of(std::uint32_t p, int s) {
        std::string a = " 1:" + std::to_string(p) + "/" + std::to_string(s) + ".0 ";
        a.resize(14, ' ');
        return a;
    }
    // Marks the page in memory, so that a test can tell whether it was read again.
    static void mark_page_in_memory() { node_entry[5 + 33 * 31 + 32] = 0xEE; }
    static bool page_was_read() { return node_entry[5 + 33 * 31 + 32] != 0xEE; }

    const std::string& dir() const { return dir_; }
    std::string header_;

private:
    std::string dir_;
};

}  // namespace mrl::test
