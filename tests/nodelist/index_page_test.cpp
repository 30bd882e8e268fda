// Index pages: decoding slots from a page image, and reading pages from USERLIST.QMX.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "nodelist/index_page.h"
#include "support/harness.h"
#include "tables/state.h"

namespace {

using Page = std::array<std::uint8_t, mrl::PAGE_SIZE>;

// Raw slot bytes, laid out by hand so that the reader is checked against the layout itself.
void put_slot(Page& page, int slot, std::uint32_t ref, const char* name, std::array<std::uint8_t, 8> address,
              std::uint8_t type) {
    // Five bytes precede the slots: byte 0 and the four-byte backward reference. Slot 31 therefore
    // starts at 5 + 33 * 31 = 1028 and its type byte is at 1060.
    std::uint8_t* s = page.data() + 5 + 33 * slot;
    // The reference is stored low byte first, unlike the address: 0x20000010 becomes 10 00 00 20.
    for (int i = 0; i < 4; ++i) s[i] = static_cast<std::uint8_t>(ref >> (8 * i));
    // No NUL is written. A shorter name ends only because the bytes after it are already zero, so
    // the page has to be cleared beforehand.
    std::memcpy(s + 9, name, std::min<std::size_t>(std::strlen(name), 15));
    // Four pairs, each high byte first: zone, net, node, point.
    std::memcpy(s + 24, address.data(), 8);
    s[32] = type;
}

// The first and last slots are used so that an error in the slot stride, which slot 0 alone would
// hide, shows at slot 31.
TEST(IndexEntry, DecodesEverySlotField) {
    Page page{};
    page[1] = 0x34, page[2] = 0x12, page[3] = 0, page[4] = 0x80;  // backward page reference
    put_slot(page, 0, 0x20000010, "Smith John", {0, 2, 0x01, 0x00, 0x00, 0x2A, 0, 0}, 4);
    // Zone 0xFF 0xFF has to come out as 65535, so the pair must be widened as unsigned bytes.
    put_slot(page, 31, 0x00FFFFFF, "Last Slot", {0xFF, 0xFF, 0x12, 0x34, 0, 1, 0, 7}, 9);

    EXPECT_EQ(mrl::backward_page_ref(page.data()), 0x80001234u);
    mrl::index_entry e = mrl::entry_at(0, page.data());
    EXPECT_EQ(e.node_ref, 0x20000010u);
    EXPECT_STREQ(e.name, "Smith John");
    EXPECT_EQ(e.zone, 2);
    EXPECT_EQ(e.net, 256);  // 0x01 0x00, high byte first
    EXPECT_EQ(e.node, 42);
    EXPECT_EQ(e.point, 0);
    EXPECT_EQ(e.type, 4);
    EXPECT_EQ(mrl::slot_node_ref(0, page.data()), 0x20000010u);

    e = mrl::entry_at(31, page.data());
    EXPECT_EQ(e.node_ref, 0x00FFFFFFu);
    EXPECT_EQ(e.zone, 65535);
    EXPECT_EQ(e.net, 0x1234);
    EXPECT_EQ(e.node, 1);
    EXPECT_EQ(e.point, 7);
    EXPECT_EQ(e.type, 9);
    EXPECT_EQ(mrl::slot_node_ref(31, page.data()), 0x00FFFFFFu);
}

TEST(IndexEntry, FifteenCharacterNameStopsAtItsField) {
    Page page{};
    // The name fills its field with no NUL; the address bytes after it are printable.
    put_slot(page, 5, 1, "ABCDEFGHIJKLMNO", {'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W'}, 0);
    // The decoder has to stop after 15 bytes and add its own NUL; otherwise the name would run on
    // into "PQRSTUVW".
    EXPECT_STREQ(mrl::entry_at(5, page.data()).name, "ABCDEFGHIJKLMNO");
}

// Zero bytes get no special treatment: the slot decodes like any other, with an empty name and a
// zero in each number.
TEST(IndexEntry, AllZeroSlotIsAnEntryAtZero) {
    Page page{};
    mrl::index_entry e = mrl::entry_at(17, page.data());
    EXPECT_EQ(e.node_ref, 0u);
    EXPECT_STREQ(e.name, "");
    EXPECT_EQ(e.zone + e.net + e.node + e.point + e.type, 0);
}

// The 0xAB fill makes a stray read visible, since bytes taken from the page would give a nonzero
// reference.
TEST(IndexEntry, SlotOutsideThePageReadsEmpty) {
    Page page;
    page.fill(0xAB);
    for (int slot : {-1, 32, 1000}) {
        EXPECT_EQ(mrl::slot_node_ref(slot, page.data()), 0u) << slot;
        EXPECT_EQ(mrl::entry_at(slot, page.data()).node_ref, 0u) << slot;
    }
}

// Without a page argument the readers use the global node_entry. The state is reset before and
// after, so the slot written here does not carry over.
TEST(IndexEntry, EntriesDefaultToThePageInMemory) {
    mrl::reset_state();
    put_slot(mrl::node_entry, 3, 0x10000005, "Doe Jane", {0, 1, 0, 2, 0, 3, 0, 4}, 1);
    EXPECT_EQ(mrl::slot_node_ref(3), 0x10000005u);
    EXPECT_STREQ(mrl::entry_at(3).name, "Doe Jane");
    mrl::reset_state();
}

TEST(IndexEntry, CurrentSlotFromBarAndHalf) {
    struct Case {
        std::int16_t line;
        std::int32_t half;
        int slot;
    };
    for (Case c : {Case{0, 0, 0}, Case{15, 0, 15}, Case{0, 1, 16}, Case{15, 1, 31}, Case{7, 1, 23}}) {
        mrl::line_count = c.line;
        mrl::pages_read = c.half;
        EXPECT_EQ(mrl::current_slot(), c.slot) << c.line << "," << c.half;
    }
    mrl::reset_state();
}

class GetBuffer : public mrl::test::Scenario {
protected:
    // An index of `pages` whole pages, page n filled with the byte n + 1, plus `tail` bytes.
    void open_index(int pages, int tail) {
        std::string bytes;
        // Page 0 holds ones, page 2 holds threes. No whole page holds zeros, so a zero buffer
        // cannot be mistaken for data from the file.
        for (int n = 0; n < pages; ++n) bytes.append(mrl::PAGE_SIZE, static_cast<char>(n + 1));
        bytes.append(tail, 'T');
        write_file("USERLIST.QMX", bytes);
        // get_buffer takes no stream; it reads through the global Qm, which must be open before
        // the call.
        mrl::Qm = BinaryStream::open(path("USERLIST.QMX"));
        ASSERT_TRUE(mrl::Qm);
    }
    // Checks the half-open range from `from` up to but not including `to`.
    static bool page_is(std::uint8_t byte, int from = 0, int to = mrl::PAGE_SIZE) {
        for (int i = from; i < to; ++i)
            if (mrl::node_entry[i] != byte) return false;
        return true;
    }
};

TEST_F(GetBuffer, ReadsThePageAtItsOffset) {
    open_index(4, 0);
    // Reading page 2 before page 1 shows that the position comes from the page number and not from
    // where the last read ended.
    mrl::get_buffer(2);
    EXPECT_TRUE(page_is(3));
    mrl::get_buffer(1);
    EXPECT_TRUE(page_is(2));
}

TEST_F(GetBuffer, PagePastTheEndReadsZero) {
    open_index(2, 0);  // only the header page and page 1
    // A good page is loaded first, so the zeros expected next prove that a failed read clears the
    // buffer instead of leaving the old page in it.
    mrl::get_buffer(1);
    ASSERT_TRUE(page_is(2));
    mrl::get_buffer(2);
    EXPECT_TRUE(page_is(0));
    // The byte offset of this page does not fit in 32 bits; it still has to count as past the end.
    mrl::get_buffer(0xFFFFFFFF);
    EXPECT_TRUE(page_is(0));
}

TEST_F(GetBuffer, PartialPageLeavesTheRestZero) {
    // Pages 0 and 1 are whole, so the 100 tail bytes are all there is of page 2.
    open_index(2, 100);
    mrl::get_buffer(2);
    EXPECT_TRUE(page_is('T', 0, 100));
    EXPECT_TRUE(page_is(0, 100));
}

TEST_F(GetBuffer, HeaderOnlyIndexShowsZeroEntriesOnPageOne) {
    open_index(1, 0);
    mrl::node_entry.fill(0x55);
    mrl::get_buffer(1);
    for (int slot = 0; slot < mrl::SLOTS; ++slot) {
        mrl::index_entry e = mrl::entry_at(slot);
        // The OR is zero only when every one of these fields is zero.
        EXPECT_EQ(e.node_ref | e.zone | e.net | e.node | e.point, 0u) << slot;
    }
}

TEST_F(GetBuffer, NoIndexOpenLeavesZeros) {
    // Qm is not opened in this test, and the stale 0x55 bytes must go all the same.
    mrl::node_entry.fill(0x55);
    mrl::get_buffer(1);
    EXPECT_TRUE(page_is(0));
}

}  // namespace
