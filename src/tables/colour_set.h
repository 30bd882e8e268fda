// The colour set: the PC text attributes the configuration gives the screen, one element a
// use, the names of the elements, and the set that marlet-mkindex writes.
#pragma once
#include <array>
#include <cstdint>

namespace mrl {

constexpr int COLOURS = 13;  // elements of the colour set

// The elements of the colour set by what they colour; 3, 5, 6 and 11 colour nothing.
constexpr int HIDDEN_BORDER = 0;  // the status window's border, which is never drawn
constexpr int LIST_BAR = 1;       // the highlight bar, the list heading, version and banner, node type
constexpr int MENU_TEXT = 2;      // the menu bars' lines and titles
constexpr int CLOCK = 4;          // the time of day in the status window
constexpr int LIST_TEXT = 7;      // the list and the status window
constexpr int FRAME = 8;          // the borders of the list and the menu bars
constexpr int POPUP_FRAME = 9;    // the borders of the prompt line and every pop-up; help's title
constexpr int POPUP_INSIDE = 10;  // the inside of those
constexpr int PROMPT = 12;        // the pause prompt, help's footers, the results window's title

// The blue PC scheme marlet-mkindex writes, and what a QM.SYS too short to hold the whole set
// gives the elements it lacks: list and menus on blue, bar and pop-ups on cyan, the pause
// prompt on red. The elements that colour nothing are plain grey on black.
constexpr std::array<std::uint8_t, COLOURS> DEFAULT_COLOURS = {
    0x07,  // HIDDEN_BORDER
    0x30,  // LIST_BAR      black on cyan
    0x1E,  // MENU_TEXT     yellow on blue
    0x07,  //  3
    0x1A,  // CLOCK         light green on blue
    0x07,  //  5
    0x07,  //  6
    0x17,  // LIST_TEXT     grey on blue
    0x1B,  // FRAME         light cyan on blue
    0x3F,  // POPUP_FRAME   white on cyan
    0x30,  // POPUP_INSIDE  black on cyan
    0x07,  // 11
    0x4F,  // PROMPT        white on red
};

}  // namespace mrl
