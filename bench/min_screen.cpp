// The smallest full-screen ncursesw program: the reference for start-up to the first full
// screen. It starts as marlet starts (locale, newterm, colours, keypad), fills all 80 x 25
// cells with coloured text and line-drawing characters, and waits for a key.
#include <clocale>
#include <cstdio>

#define NCURSES_NOMACROS
#include <curses.h>

int main() {
    std::setlocale(LC_CTYPE, "");
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (!screen) return 1;
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    if (has_colors() && start_color() == OK) {
        init_pair(1, COLOR_WHITE, COLOR_BLUE);
        init_pair(2, COLOR_YELLOW, COLOR_BLACK);
    }
    for (int row = 0; row < 25; ++row) {
        attr_set(A_NORMAL, static_cast<short>(row % 2 + 1), nullptr);
        char text[96];
        std::snprintf(text, sizeof text, "\u2551 minimal screen, row %02d ", row);
        mvaddstr(row, 0, text);
        for (int col = getcurx(stdscr); col < 79; ++col) addstr("\u2550");
        addstr("\u2551");
    }
    refresh();
    getch();
    endwin();
    delscreen(screen);
    return 0;
}
