// What the tests of the information windows share: a fresh kit and program state on a scripted
// console, a colour set whose elements can be told apart, and index slots written straight
// into node_entry.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/scripted_console.h"
#include "support/colours.h"
#include "support/program_test.h"
#include "tables/state.h"

namespace windows_test {

// One index slot as the file stores it.
struct Slot {
    std::uint32_t node_ref = 0;
    const char* name = "";
    std::uint16_t zone = 0, net = 0, node = 0, point = 0;
    std::uint8_t type = 0;
};

inline void put_le32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void put_be16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

inline void put_slot(int k, const Slot& s) {
    std::uint8_t* p = mrl::node_entry.data() + 5 + mrl::SLOT_SIZE * k;
    std::memset(p, 0, mrl::SLOT_SIZE);
    put_le32(p, s.node_ref);
    std::memcpy(p + 9, s.name, std::min<std::size_t>(std::strlen(s.name), 15));
    put_be16(p + 24, s.zone);
    put_be16(p + 26, s.net);
    put_be16(p + 28, s.node);
    put_be16(p + 30, s.point);
    p[32] = s.type;
}

inline void put_backward_ref(std::uint32_t v) { put_le32(mrl::node_entry.data() + 1, v); }

using mrl::test::colour;

class WindowsTest : public mrl::test::ProgramTest {
protected:
    // `n` characters of a screen row from column `c`, as stored (code page 437).
    static std::string text(const Screen& s, int r, int c, int n) {
        return screen_row_bytes(s, r).substr(static_cast<std::size_t>(c), static_cast<std::size_t>(n));
    }
    static std::string text(int r, int c, int n) { return text(kit_screen(), r, c, n); }
    // `s` padded with blanks (or cut) to `n` columns.
    static std::string padded(std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    }

};

}  // namespace windows_test
