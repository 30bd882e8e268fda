// The single fields the index scans read straight from a page agree with the decoded entries.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "nodelist/index_page.h"
#include "support/scan_data.h"

namespace mrl::test {
namespace {

// Arbitrary page bytes are read twice, by the single-field readers and through entry_at, so an
// offset or byte order that differs between the two shows as a mismatch.
TEST(IndexFields, AgreeWithTheDecodedEntryInEverySlot) {
    ScanRng r(5);
    std::array<std::uint8_t, PAGE_SIZE> page{};
    for (int round = 0; round < 200; ++round) {
        // The extra zeros make more names end inside their field; evenly spread bytes would seldom
        // put a NUL there.
        for (auto& b : page) b = static_cast<std::uint8_t>(r.chance(3) ? 0 : r.below(256));
        for (int slot = 0; slot < SLOTS; ++slot) {
            const index_entry e = entry_at(slot, page.data());
            EXPECT_EQ(slot_net(slot, page.data()), e.net);
            EXPECT_EQ(slot_node(slot, page.data()), e.node);
            const char* field = slot_name_field(slot, page.data());
            EXPECT_EQ(field, reinterpret_cast<const char*>(page.data()) + 5 + SLOT_SIZE * slot + 9);
            // A name that uses all 15 bytes has no terminator, so the zeroed sixteenth byte
            // supplies it.
            char name[16] = {};
            std::memcpy(name, field, 15);
            EXPECT_STREQ(name, e.name);
        }
    }
}

TEST(IndexFields, OutsideThePageTheyReadEmpty) {
    std::array<std::uint8_t, PAGE_SIZE> page{};
    page.fill(0x41);
    for (int slot : {-1, SLOTS, 1000}) {
        EXPECT_EQ(slot_net(slot, page.data()), 0);
        EXPECT_EQ(slot_node(slot, page.data()), 0);
        // Even out of range the pointer must lead to 15 readable zero bytes: the loop below reads
        // through it without a null check.
        const char* field = slot_name_field(slot, page.data());
        for (int i = 0; i < 15; ++i) EXPECT_EQ(field[i], '\0');
    }
    // Stored high byte first: 0x01 0x00 is 256.
    page[5 + 26] = 0x01, page[5 + 27] = 0x00, page[5 + 28] = 0x00, page[5 + 29] = 0x02;
    EXPECT_EQ(slot_net(0, page.data()), 256);
    // Taken low byte first, 0x00 0x02 would read as 512.
    EXPECT_EQ(slot_node(0, page.data()), 2);
}

}  // namespace
}  // namespace mrl::test
