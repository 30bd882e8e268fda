// F5 and F6: the raw nodelist read line by line, one field of each line compared.
#include "search/text_search.h"

#include <climits>
#include <cstring>

#include "nodelist/node_text.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "platform/text.h"
#include "search/results.h"
#include "search/str_pos.h"
#include "tables/state.h"

namespace mrl {

namespace {

constexpr int LINE_SIZE = 100;  // 99 characters and the NUL; a longer line comes in pieces
constexpr int SHOWN_WIDTH = 76;
constexpr int LINES_A_SCREEN = 15;

// Field n (from 1) of s split at commas as strtok does (an empty field is no field);
// nullptr when s has fewer fields.
char* nth_field(char* s, int n) {
    char* rest = nullptr;
    char* field = strtok_r(s, ",", &rest);
    while (field && --n > 0) field = strtok_r(nullptr, ",", &rest);
    return field;
}

// The board search's comparison as one byte map: underscores read as blanks, then ASCII letters
// upper-cased, as the field is prepared and str_pos folds it.
struct BoardFold {
    unsigned char map[256];
    BoardFold() {
        for (int b = 0; b < 256; ++b) {
            map[b] = static_cast<unsigned char>(b == '_' ? ' ' : ascii_upper(static_cast<char>(b)));
        }
    }
};

// True when field `n` of `line`, taken as the steps below take it (the keyword removed, split
// at commas, a run of commas one separator), may hold the finder's text: the text occurs in
// the field's bytes, read as the comparison reads them. str_pos finds it nowhere else, so a
// line that fails here is passed over before it is copied and cut up.
bool field_may_hold(const char* line, int n, const TextFinder& finder) {
    const char* p = line;
    if (line[0] != ',')
        if (const char* comma = std::strchr(line, ',')) p = comma;  // the keyword goes
    for (int k = 1;; ++k) {
        while (*p == ',') ++p;
        if (*p == '\0') return false;  // fewer fields: no match
        const char* end = p + std::strcspn(p, ",");
        if (k == n) {
            const auto* from = reinterpret_cast<const unsigned char*>(p);
            return finder.find(from, from + (end - p)) != nullptr;
        }
        p = end;
    }
}

std::int16_t search_lines(const char* text, int field_number, bool board, const std::uint8_t* colors) {
    if (Nd) Nd->seek(0);
    const bool shown = open_found_window(colors) != 0;  // without a window: counted only
    if (shown) wgotoxy(0, 0);
    kbflush();

    // A field that holds the text is part of its line, so a line whose bytes do not hold it
    // (read the same way) can never match: the stream passes over such lines unread, and a
    // line read is first looked at in its one field.
    static const BoardFold board_fold;
    const TextFinder finder(text, board ? board_fold.map : nullptr);

    int hits = 0;
    char line[LINE_SIZE];
    char fields[LINE_SIZE];
    // A waiting key stops the scan between two lines; it is discarded at the end.
    while (!kbhit()) {
        if (!Nd) break;
        Nd->skip_lines_without(finder);
        if (!Nd->gets(line, LINE_SIZE)) break;
        if (line[0] == ';') continue;
        if (!field_may_hold(line, field_number, finder)) continue;
        if (line[0] != ',') str_delete(line, 0, pos(line, ','));  // the keyword

        std::strcpy(fields, line);
        char* field = nth_field(fields, field_number);
        if (field == nullptr) continue;  // a missing field matches nothing
        if (board) strchg(field, '_', ' ');
        if (str_pos(text, field, board ? 1 : 0) == -1) continue;

        ++hits;
        if (!shown) continue;
        // The leading comma, the node number and the comma after it: the line now begins
        // with the board name.
        for (int i = 0; i < 3; ++i) str_delete(line, 0, pos(line, ','));
        strchg(line, '_', ' ');
        // A CR inside the line shows as a blank; one left over from a doubled line end
        // (CR CR LF) is cut with the line feed. Kept, the kit would return to column 0.
        blank_inner_returns(line);
        line[std::strcspn(line, "\r\n")] = '\0';
        strsetsz(line, SHOWN_WIDTH);
        display_a_line(line);
        if (hits % LINES_A_SCREEN == 0) {
            pause_screen(colors);
            wgotoxy(0, 0);
        }
    }
    if (hits > 0 && shown) pause_screen(colors);
    kbflush();  // a key that stopped the scan never reaches the main loop
    close_found_window();
    // The count is kept positive even for a huge list, so it is never taken for "not found".
    return static_cast<std::int16_t>(hits > SHRT_MAX ? SHRT_MAX : hits);
}

}  // namespace

std::int16_t search_tele(const char* text, const std::uint8_t* colors) {
    return search_lines(text, 5, false, colors);  // the phone number, case as typed
}

std::int16_t search_board(const char* text, const std::uint8_t* colors) {
    return search_lines(text, 2, true, colors);  // the board name, underscores as blanks
}

int pos(const char* s, char c) {
    if (s[0] == '\0' || c == '\0') return -1;
    if (s[0] == c) return 1;  // not 0: delete(s, 0, pos(s, ',')) then drops the comma itself
    const char* p = std::strchr(s, c);
    return p ? static_cast<int>(p - s) : -1;
}

void str_delete(char* s, int start, int n) {
    if (start < 0 || n < 0) return;
    const std::size_t len = std::strlen(s);
    const auto from = static_cast<std::size_t>(start);
    if (from >= len) return;
    if (from + static_cast<std::size_t>(n) >= len) {
        s[from] = '\0';
        return;
    }
    std::memmove(s + from, s + from + n, len - from - static_cast<std::size_t>(n) + 1);
}

void display_a_line(const char* s) { wprintf(" %s\n", s); }

}  // namespace mrl
