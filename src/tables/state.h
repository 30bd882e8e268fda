// The program's global state: the open streams, the browsing position, the window handles of
// the main screen, the colour set and the fixed version texts. It lives here and nowhere else;
// reset_state() puts all of it back to its start values (each test scenario starts fresh).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/kit.h"
#include "tables/colour_set.h"

namespace mrl {

constexpr int PAGE_SIZE = 1061;  // one page of the index
constexpr int SLOT_SIZE = 33;    // one entry of a page
constexpr int SLOTS = 32;        // entries a page

// --- configuration and files (set by start-up) ---
extern std::string comspec;     // the command interpreter (COMSPEC, else SHELL); "" when none
extern std::int16_t clock;      // 8: the status window shows the time of day; 0: no clock
extern std::uint32_t MAX_PAGE;  // number of the last entry page of the index
extern std::int16_t point_list;    // 1 when QMPOINT.PVT is open
extern std::int16_t private_list;  // 1 when QMNET.PVT is open
extern std::int16_t nodes_added;   // 1 when NODELIST.QMA is open
extern std::int16_t savex, savey;  // cursor column and row (1-based) at start

extern std::unique_ptr<BinaryStream> Qm;       // QM.SYS during start-up, then USERLIST.QMX
extern std::unique_ptr<TextStream> Nd;         // the raw nodelist NODELIST.nnn
extern std::unique_ptr<TextStream> QMX;        // NODELIST.QMX: opened to prove it is there
extern std::unique_ptr<TextStream> Pd;         // QMPOINT.PVT
extern std::unique_ptr<TextStream> PVT_LST;    // QMNET.PVT
extern std::unique_ptr<BinaryStream> ADD_LST;  // NODELIST.QMA

extern std::array<std::uint8_t, COLOURS> qm_colors_block;  // the colour set from QM.SYS
extern const std::uint8_t* qm_colors;                      // points at qm_colors_block

// --- browsing position ---
extern std::uint32_t page_count;  // the index page held in node_entry
extern std::int32_t pages_read;   // half of the page on screen: 0 slots 0-15, 1 slots 16-31
extern std::int16_t line_count;   // row of the highlight bar, 0-15
extern std::int16_t display_mode; // DISPLAY_BROWSING or DISPLAY_SEARCHING
constexpr std::int16_t DISPLAY_BROWSING = 1;   // the idle hook keeps the status and clock up to date
constexpr std::int16_t DISPLAY_SEARCHING = 2;  // a search prompt or search: the hook leaves them
extern std::array<std::uint8_t, PAGE_SIZE> node_entry;  // the one index page in memory

// --- main screen ---
extern WHANDLE MAIN, USER, STATUS, PRINT, SEARCH, FOUND;
extern ScreenCopy sbuf;  // the screen saved while the shell runs

// --- fixed texts ---
extern const char* const version;    // " Quaymail Marlet v2.45c 8088 " (80286 in that build)
extern const char* const mrlver_no;  // "2.45c"
extern const char* const banner;     // right-hand title of the menu bars
extern const char* const build_date; // the build's date, as "Oct 20 1989"

// --- present-day view (MARLET_MODERN): built once, when first needed ---
// Where each index entry lies, by node_ref: its page, slot and address.
struct node_place {
    std::uint32_t node_ref = 0;
    std::uint32_t page = 0;
    std::uint16_t zone = 0, net = 0, node = 0, point = 0;
    std::uint8_t slot = 0;
};
extern std::vector<node_place> node_places;  // sorted by node_ref, index order among equals
extern bool node_places_built;
// The raw nodelist's own legend of user flags ("UMY" and its meaning), from its comment lines.
extern std::vector<std::pair<std::string, std::string>> user_flag_legend;
extern bool user_flag_legend_read;

// Closes every open stream; the three optional files count as absent again.
void close_streams();
// Back to the start values; closes any open streams.
void reset_state();

}  // namespace mrl
