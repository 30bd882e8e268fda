// The keys that the main screen and the print menu both act on, the same way in each.
#pragma once
#include <cstdint>

namespace mrl {

// Scan codes (the high byte of a key word) of the keys the two command loops know.
enum Scan : std::uint8_t {
    ESC = 0x01, ENTER = 0x1C, ALT_X = 0x2D, SPACE = 0x39,
    F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42,
    F9 = 0x43, F10 = 0x44,
    HOME = 0x47, UP = 0x48, PGUP = 0x49, GREY_MINUS = 0x4A, GREY_PLUS = 0x4E, END = 0x4F,
    DOWN = 0x50, PGDN = 0x51, INS = 0x52, DEL = 0x53, CTRL_PGDN = 0x76, CTRL_PGUP = 0x84,
};

// The list moves, Enter and Space (their window, then every waiting key discarded so the key
// that closed it does nothing else), Alt-X and F10 (the end of the program). True when `scan`
// was one of these and has been acted on.
bool common_key(std::uint8_t scan, const std::uint8_t* colours);

}  // namespace mrl
