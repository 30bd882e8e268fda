// F1: three pages of help in one pop-up window. The keys are read with plain console input, so
// the status line and clock stand still while it is open.
#include "help/help.h"

#include <cstdio>

#include "modern/modern.h"

#include "platform/keys.h"
#include "platform/kit.h"
#include "tables/colour_set.h"

namespace mrl {

namespace {

// The border takes one cell on each side, so rows 2 to 22 and columns 4 to 75 leave 19 rows of 70
// columns for the text.
constexpr int TOP = 2, LEFT = 4, BOTTOM = 22, RIGHT = 75;
// Centres a footer of 24 characters in the 72-column window: 24 cells before it, 24 after.
constexpr int FOOTER_AT = 24;  // from the window's left edge: screen column 28

// The footer lies in the bottom border, outside the text area cleared between pages, so each page
// has to write its own.
void footer(const char* text, const std::uint8_t* colors) {
    // All three footers are 24 wide, so each covers the one before exactly.
    wmessage(text, BORDER_BOTTOM, FOOTER_AT, colors[PROMPT]);
}

using PageWriter = void (*)(const std::uint8_t*);
// Indexed by the page number that do_help keeps. A new page needs its entry here and a higher
// LAST_PAGE, or PgDn will not reach it.
constexpr PageWriter PAGES[] = {page0, page1, page2};
constexpr int LAST_PAGE = 2;

}  // namespace

void page0(const std::uint8_t* colors) {
    wtextattr(colors[POPUP_INSIDE]);
    // Line breaks are given only between paragraphs; wrapping within them is left to wputsw,
    // unlike the key lists, which break their own lines for wputs.
    wputsw("Marlet browses the FidoNet nodelist as Quaymail has indexed it. The "
           "list shows one node a line, in the order of Quaymail's sysop-name "
           "index: address, sysop, board, place, phone and baud. The line under "
           "the highlight bar is described in the status line below the list.\n"
           "\n"
           "Move through the list with the cursor keys; it wraps around at both "
           "ends. Search by net and node, by net, by phone number, by board or "
           "by sysop name, then step through the hits with grey + and grey -. "
           "Enter shows everything the nodelist says about a node, its flags "
           "spelt out; Space shows its entry in the index.\n"
           "\n"
           "Mark nodes with Ins as you go, and print the current node, the "
           "marked ones, the last search's hits or the whole window from the "
           "print menu (F8).\n"
           "\n"
           "Marlet only reads your files and never changes one.\n"
           "\n"
           "The next two pages list the keys.");
    footer("     [ PgDn / esc ]     ", colors);
}

void page1(const std::uint8_t* colors) {
    wtextattr(colors[POPUP_INSIDE]);
    // The present-day view gives F2 a use: its line says so, in the room the old one took.
    wputs(modern_mode() ? "\n   F1   - Help System        F2    - Find Anywhere\n"
                        : "\n   F1   - Help System        F2    - *Edit Current \n");
    wputs("   F3   - Search Menu        F4    - Print Menu \n");
    wputs("   F9   - Shell to DOS       F10   - Exit   \n");
    wputs("   Alt-X  - Exit             Esc   - Backs you out\n");
    wputs("   PgUp - One Page Up        PgDn  - One Page Down\n");
    wputs("   Up   - One Line Up        Down  - One Line Down\n");
    wputs("   Home - Top of Nodelist    End   - End of Nodelist \n");
    wputs("   Ctrl-PgUp - 10 pages up   Ctrl-PgDn - 10 pages down \n");
    wputs("   Return or Space - information on system as it appears in Nodelist\n");
    wputs("\n\n   --[ * unimplemented as yet]-- \n");
    footer(" [ PgUp / PgDn / esc ]  ", colors);
}

// The 18 lines here each end in a newline and leave the cursor on the last of the 19 inside rows,
// so one more line of the same kind would run past the bottom.
void page2(const std::uint8_t* colors) {
    wtextattr(colors[POPUP_INSIDE]);
    wputs("   F1   - Help System\n");
    // Follows the same switch as the command loop, where F2 starts a search only when
    // modern_mode() holds.
    wputs(modern_mode() ? "   F2   - Find any text in any node's line\n" : "   F2   - *Edit Node # [unimplemented]\n");
    wputs("   F3   - Search Net/Node# #\n");
    wputs("   F4   - Search Net # \n");
    wputs("   F5   - Search Phone# \n");
    wputs("   F6   - Search Board  [allows partial match] \n");
    wputs("   F7   - Search Sysop [allows partial match] \n");
    wputs("   F8   - Print Menu \n");
    wputs("   F9   - Shell to DOS \n");
    wputs("   F10 , Alt-X  - Exit \n");
    wputs("   Esc  - Backs you out\n");
    wputs("   Return Space - Extra Information \n");
    wputs("   PgUp PgDn    - One Page Up or Down  \n");
    wputs("   Down Up      - One Line Up or Down \n");
    wputs("   Ctrl-PgUp Ctrl-PgDn +/- 10 pages to current \n");
    wputs("   grey + grey - after search cycles through found buffer\n");
    wputs("   Del   - Cancel Search Buffer \n");
    wputs("   Ins   - Add to Search Buffer \n");
    footer("     [ PgUp / esc ]     ", colors);
}

// Runs its own key loop until Esc, turning pages in place within one window. If the window cannot
// be opened it returns at once, with no key read.
void do_help(const char* ver, const std::uint8_t* colors) {
    // The fixed wording takes 45 characters, so a `ver` longer than 34 is cut by snprintf.
    char title[80];
    std::snprintf(title, sizeof title, "Quaymail Marlet v%s - FidoNet nodelist browser ", ver);
    if (!wopen(TOP, LEFT, BOTTOM, RIGHT, BORDER_SINGLE_DOUBLE, colors[POPUP_FRAME], colors[POPUP_INSIDE])) return;
    wtitle(title, TITLE_CENTRE, colors[POPUP_FRAME]);
    wshadow(0);

    int page = 0;
    PAGES[page](colors);
    for (;;) {
        int ch = getch_raw();
        if (ch == char_of(keys::Esc)) break;
        // A zero announces an extended key whose scan code follows; ordinary characters other than
        // Esc are dropped.
        if (ch != 0) continue;
        // Read even for keys that do nothing here: left waiting, the scan code would be taken as a
        // character on the next pass, and a code of 27 would pass for Esc.
        int scan = getch_raw();
        int next = scan == scan::PgDn ? page + 1 : scan == scan::PgUp ? page - 1 : page;
        // Pages do not wrap: PgDn on page 2 gives 3 and PgUp on page 0 gives -1, both ignored.
        // Other extended keys leave `next` equal to `page`, which avoids a needless redraw.
        if (next == page || next < 0 || next > LAST_PAGE) continue;
        page = next;
        // The page writers never place the cursor themselves, so they count on starting from the
        // top of a cleared window.
        wcclear(colors[POPUP_INSIDE]);
        PAGES[page](colors);
    }
    // Esc and anything typed after it do nothing else.
    wcclear(colors[POPUP_INSIDE]);
    kbflush();
    wclose();
}

}  // namespace mrl
