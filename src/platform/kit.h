// The text-window kit: overlapping windows on the PC text screen, formatted output into the
// active window, template input, key waits with an idle hook, the error box, screen save and
// restore. Every window owns its cells (border and inside), its cursor and text attribute; the
// kit keeps the windows in front-to-back order and composes the Screen from a background and
// the windows in that order, so closing or re-activating a window brings back what lay beneath.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/console.h"
#include "platform/screen.h"

using WHANDLE = int;  // 0: no window

// Border types.
constexpr int BORDER_DOUBLE = 1;       // double line all round
constexpr int BORDER_SINGLE_DOUBLE = 2;  // single horizontal, double vertical lines
constexpr int BORDER_NONE = 5;

// Title positions for wtitle.
constexpr int TITLE_LEFT = 1, TITLE_CENTRE = 2, TITLE_RIGHT = 3;
// Borders for wmessage.
constexpr int BORDER_TOP = 0, BORDER_BOTTOM = 1;

// --- screen ---
void videoinit();  // prepare the text screen (clears the kit's state and the background)
void hidecur();
void showcur();
// Whole-screen cursor, 1-based like the run-time library's wherex/wherey/gotoxy.
int wherex();
int wherey();
void gotoxy(int x, int y);  // ignores a position off the screen
void clrscr();              // clears the background screen (under all windows)

// --- windows ---
// Opens a window (rows and columns of the screen, borders included), puts it in front, makes it
// the target of output and returns its handle; 0 when the rectangle does not fit the screen.
WHANDLE wopen(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr);
int wactiv(WHANDLE w);  // bring to front and make active; 0 ok, -1 no such window
int wclose();           // close the active window; the next one in front becomes active
void wcloseall();
WHANDLE whandle();      // the active window, 0 when none
int wtitle(const char* str, int pos, int attr);
int wmessage(const char* str, int border, int leftofs, int attr);
int wshadow(int attr);

// --- output into the active window ---
int wcclear(int attr);
int wgotoxy(int row, int col);  // 0 ok; a position outside the inside is refused (-1)
void wreadcur(int* row, int* col);
void wtextattr(int attr);
int wprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));  // at most 255 chars
int wputs(const char* str);
int wprints(int row, int col, int attr, const char* str);  // cursor not moved
int wcenters(int row, int attr, const char* str);           // too wide for the inside: not shown
int wputsw(const char* str);                                // word wrap at the right edge
void setattr(int attr, int count);  // attributes of `count` cells from the cursor, chars kept

// --- keyboard and timer ---
struct KeyboardRecord {
    void (*idle_hook)() = nullptr;  // called over and over while getxch waits for a key
};
extern KeyboardRecord kbinfo;

bool kbhit();              // a key is waiting
void kbwait();             // blocks until a key is waiting, leaving it unread (no idle hook)
void kbflush();            // discard every waiting key
int getch_raw();           // plain console input: the character, or 0 then the scan code
KeyWord getxch();          // waits for a key, running the idle hook meanwhile
KeyWord waitkey();         // discards waiting keys, then waits (idle hook runs)
int waitkeyt(int ticks);   // as waitkey with a time-out in timer ticks; -1 at the time-out
std::uint32_t biostime();  // timer ticks, 18.2 a second

// Template input (field characters # D T X, P any printable character, prompt between single quotes, modes between
// exclamation marks). Returns 0 on Enter with the typed text in buf, 1 on Esc (buf emptied).
int winputsf(char* buf, const char* fmt);

// --- other ---
void wperror(const char* message);  // box titled "[ Error ]", beep, wait for a key, close
// wperror(" head: detail "), the detail cut short ("...") so that the box fits the screen;
// wperror(" head ") when there is no detail.
void wperror_because(const char* head, std::string_view detail);
struct SavedScreen {
    Screen screen;
};
using ScreenCopy = std::unique_ptr<SavedScreen>;
ScreenCopy ssave();              // empty when no copy can be had
void srestore(ScreenCopy copy);  // puts the screen back and releases the copy
TimeOfDay systime();

// Printer output of one print command: collected, then sent as one job by prn_end().
void prn_begin();
void prnputs(const char* str);        // a line end goes out as CR LF
void prnscreen(int srow, int scol, int erow, int ecol);  // characters of a rectangle, CR LF per row
bool prn_end(std::string* error = nullptr);  // false when the job could not be printed

// --- for tests and consoles ---
const Screen& kit_screen();  // the composed screen, as it would be presented now
void kit_present();          // compose and hand the screen to the console
void kit_fail_next_ssave();  // the next ssave() finds no memory
