// The main screen, the command loop, the search prompts and the DOS shell.
#include "loop/main_screen.h"

#include <cstring>
#include <string>
#include <utility>

#include "browser/list_view.h"
#include "browser/navigation.h"
#include "help/help.h"
#include "loop/shared_keys.h"
#include "modern/find_anywhere.h"
#include "modern/modern.h"
#include "nodelist/index_page.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "print/print_menu.h"
#include "search/address_search.h"
#include "search/found_buffer.h"
#include "search/sysop_search.h"
#include "search/text_search.h"
#include "startup/about.h"
#include "tables/state.h"
#include "windows/status.h"

namespace mrl {

namespace {

// The list heading on the top border; 0xC4 is the single horizontal line of code page 437.
constexpr const char* HEADING =
    " z:n/n.p \xC4\xC4\xC4\xC4 Sysop \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Board "
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Place \xC4\xC4\xC4 Phone "
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Baud ";

constexpr int MENU_TITLE_AT = 4;   // " [ Main Menu ] " in the top border
constexpr int VERSION_AT = 46;     // `version` in the bottom border
constexpr int BANNER_ENDS_AT = 77; // last column of the banner, one border cell before the corner

constexpr int INPUT_SIZE = 100;  // the prompts' input buffer; the first 99 bytes are zeroed

// The menu bar windows share one layout: title, version, banner and two menu lines.
void menu_bar(const char* title, const char* ver, const char* banner_text, const char* line1,
              const char* line2, const std::uint8_t* colors) {
    wmessage(title, BORDER_TOP, MENU_TITLE_AT, colors[MENU_TEXT]);
    wmessage(ver, BORDER_BOTTOM, VERSION_AT, colors[LIST_BAR]);
    const int len = static_cast<int>(std::strlen(banner_text));
    wmessage(banner_text, BORDER_TOP, BANNER_ENDS_AT + 1 - len, colors[LIST_BAR]);
    wprints(0, 0, colors[MENU_TEXT], line1);
    wprints(1, 0, colors[MENU_TEXT], line2);
}

// Puts the list back after a search: its results window covered it and node_entry may have
// been read meanwhile.
void redraw_list(const std::uint8_t* colors) {
    display_buffer(pages_read);
    move_cursor(line_count, BAR_PLACED, colors);
}

// The search prompts of F3 to F7.
struct Prompt {
    const char* input_template;
    const char* searching;
    const char* not_found;  // for the phone and board searches
};

constexpr Prompt PROMPT_F3{" '  Enter Net\\Node to search for : ' #DDDDDDDDDDDD ",
                           "    Searching.......", nullptr};
constexpr Prompt PROMPT_F4{"  '  Enter Net to Search for ' #######", "    Searching....... %s", nullptr};
constexpr Prompt PROMPT_F5{" ' Enter Phone # to search for : ' !C! TTTTTTTTTTTTTTTTTT",
                           "    Searching.......", " Phone number not found !!!"};
constexpr Prompt PROMPT_F6{" ' Enter Board to search for : '  !MC! XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
                           "    Searching.......%s", " Board was not found in list !!!! "};
constexpr Prompt PROMPT_F7{" ' Enter Name to search for : ' !MC! XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX ",
                           "     Searching.......%s", nullptr};

// Reads the typed text into `input` and, unless cancelled, writes the searching text. False
// when the user pressed Esc; the main screen is then back in front.
bool ask(const Prompt& prompt, char* input, const std::uint8_t* colors) {
    display_mode = DISPLAY_SEARCHING;
    wactiv(USER);
    wcclear(colors[POPUP_INSIDE]);
    showcur();
    if (winputsf(input, prompt.input_template) != 0) {
        act_search_win();
        return false;
    }
    wcclear(colors[POPUP_INSIDE]);
    wprintf(prompt.searching, input);
    return true;
}

using IndexSearch = std::int16_t (*)(char*, std::uint32_t*, std::uint32_t*, std::int16_t,
                                     const std::uint8_t*);
using LineSearch = std::int16_t (*)(const char*, const std::uint8_t*);

// F3, F4, F7: refill the found buffer and show its first entry.
void index_search(const Prompt& prompt, IndexSearch search, char* input, found_buffer& found,
                  const std::uint8_t* colors) {
    if (!ask(prompt, input, colors)) return;
    clear_found(found);
    found.last = search(input, found.refs.data(), found.pages.data(), found.last, colors);
    act_search_win();
    if (found.last >= 0)
        found.current = move_search(found.refs.data(), found.pages.data(), 0, found.last, colors);
    else
        redraw_list(colors);
}

// F5, F6: list matching nodelist lines; the found buffer is left alone.
void line_search(const Prompt& prompt, LineSearch search, char* input, const std::uint8_t* colors) {
    if (!ask(prompt, input, colors)) return;
    if (search(input, colors) <= 0) {
        wactiv(USER);
        wcclear(colors[POPUP_INSIDE]);
        wputs(prompt.not_found);
        kbflush();
        waitkey();
        kbflush();
    }
    act_search_win();
    redraw_list(colors);
}

}  // namespace

void opening(const char* title, const char* banner_text, const std::uint8_t* colors) {
    USER = wopen(18, 0, 20, 79, BORDER_DOUBLE, colors[POPUP_FRAME], colors[POPUP_INSIDE]);
    STATUS = wopen(18, 0, 20, 79, BORDER_NONE, colors[HIDDEN_BORDER], colors[LIST_TEXT]);
    MAIN = wopen(0, 0, 17, 79, BORDER_DOUBLE, colors[FRAME], colors[LIST_TEXT]);
    wmessage(HEADING, BORDER_TOP, 1, colors[LIST_BAR]);
    PRINT = wopen(21, 0, 24, 79, BORDER_SINGLE_DOUBLE, colors[FRAME], colors[MENU_TEXT]);
    menu_bar(" [ Print Menu ] ", title, banner_text,
             "  f1 - Help       f3 - Marked    f5 - Search    f7 - Region     f10 - Exit",
             "  f2 - Edit       f4 - Current   f6 - Window    f8 - Net        esc - back  ", colors);
    SEARCH = wopen(21, 0, 24, 79, BORDER_SINGLE_DOUBLE, colors[FRAME], colors[MENU_TEXT]);
    menu_bar(" [ Main Menu ] ", title, banner_text,
             "  f1 - Help       f3 - For Node  f5 - Phone #   f7 - Sysop      f9  - Shell",
             modern_mode() ? "  f2 - Find       f4 - For Net   f6 - Board     f8 - Print      f10 - Exit "
                           : "  f2 - Edit       f4 - For Net   f6 - Board     f8 - Print      f10 - Exit ",
             colors);
    wactiv(SEARCH);
    wactiv(MAIN);
}

void act_search_win() {
    wactiv(STATUS);
    wactiv(SEARCH);
    wactiv(MAIN);
}

void dos_shell() {
    sbuf = ssave();
    if (!sbuf) {
        wperror(" Not enough memory to save screen to ");
    } else {
        clrscr();
        showcur();
        // With no interpreter at all nothing runs and the screen comes straight back; one that
        // cannot be started says so over the screen put back.
        const bool failed = !comspec.empty() && run_command_interactive(comspec) < 0;
        hidecur();
        srestore(std::move(sbuf));
        if (failed) wperror_because("Cannot start the command interpreter", comspec);
    }
    act_search_win();
}

void make_search(const std::uint8_t* colors) {
    // Both lists belong to the loop for the whole run.
    found_buffer found;
    marked_list_t marked;
    char input[INPUT_SIZE] = {};

    get_buffer(1);
    wgotoxy(0, 0);
    wtextattr(colors[LIST_TEXT]);
    display_buffer(0);
    do_copyright(colors);
    kbinfo.idle_hook = clock_entry;
    line_count = set_cursor_start(colors);

    for (;;) {
        display_mode = DISPLAY_BROWSING;
        std::memset(input, 0, INPUT_SIZE - 1);

        // Keys are told apart by scan code alone: x, X and Ctrl-X are Alt-X, and the keypad's
        // digits are the cursor keys they share their keys with.
        const std::uint8_t scan = scan_of(getxch());
        if (!common_key(scan, colors)) {
            switch (scan) {
                case scan::F1: do_help(mrlver_no, colors); break;
                case scan::F2:
                    if (modern_mode())
                        index_search(Prompt{FIND_TEMPLATE, FIND_SEARCHING, nullptr}, find_anywhere, input, found, colors);
                    break;
                case scan::F3: index_search(PROMPT_F3, search_node, input, found, colors); break;
                case scan::F4: index_search(PROMPT_F4, search_net, input, found, colors); break;
                case scan::F5: line_search(PROMPT_F5, search_tele, input, colors); break;
                case scan::F6: line_search(PROMPT_F6, search_board, input, colors); break;
                case scan::F7: index_search(PROMPT_F7, search_user, input, found, colors); break;
                case scan::F8:
                    make_print(mrlver_no, colors, found.pages.data(), found.refs.data(), found.last,
                               marked.count, marked.refs.data(), found.current);
                    wactiv(SEARCH);
                    wactiv(MAIN);
                    break;
                case scan::F9: dos_shell(); break;
                case scan::GreyMinus: step_found(found, -1, colors); break;
                case scan::GreyPlus: step_found(found, 1, colors); break;
                case scan::Ins: mark_current(marked.refs.data(), marked.count); break;
                case scan::Del: cancel_lists(found, marked); break;
                default: break;  // Esc, F2 (outside the present-day view) and every other key do nothing
            }
        }
        hidecur();
        display_mode = DISPLAY_BROWSING;
    }
}

}  // namespace mrl
