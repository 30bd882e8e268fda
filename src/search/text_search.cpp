// F5 and F6: the raw nodelist read line by line, one field of each line compared.
#include "search/text_search.h"

#include <algorithm>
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

// Bits 0 to k - 1.
std::uint64_t below(std::size_t k) { return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1; }

// The first place at or after `from` whose bit in `bits` is set; `limit` when there is none.
std::size_t next_place(const std::uint64_t (&bits)[2], std::size_t from, std::size_t limit) {
    if (from < 64)
        if (const std::uint64_t w = bits[0] & ~below(from)) return static_cast<std::size_t>(__builtin_ctzll(w));
    if (const std::uint64_t w = bits[1] & ~below(from < 64 ? 0 : from - 64)) return 64 + static_cast<std::size_t>(__builtin_ctzll(w));
    return limit;
}

// True when field `n` of the C text in [line, line + length) (up to its first NUL), taken as
// the steps below take it (the keyword removed, split at commas, a run of commas one
// separator), may hold the finder's text: the text occurs in the field's bytes, read as the
// comparison reads them, beginning at `text_from` or later. str_pos finds it nowhere else, so
// a line that fails here is passed over before it is copied and cut up. The commas of the
// whole piece are found at once, and the field from their places.
bool field_may_hold(const char* line, std::size_t length, int n, const TextFinder& finder, std::size_t text_from) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(line);
    length = std::min<std::size_t>(length, LINE_SIZE - 1);  // a piece: its places fit in two words
    BytePlaces places = byte_places(bytes, length, ',', '\0');
    std::uint64_t(&commas)[2] = places.first;
    const std::uint64_t(&nuls)[2] = places.second;
    const std::size_t end = next_place(nuls, 0, length);  // the C text's end
    commas[0] &= below(end);
    commas[1] &= below(end < 64 ? 0 : end - 64);
    // Where fields begin: a byte that is no comma right after one. So the keyword, all before
    // the first comma, is no field (a line that begins with a comma has none), and neither is
    // an empty field between two commas. A line without commas is one field.
    std::uint64_t starts[2];
    if ((commas[0] | commas[1]) == 0) {
        starts[0] = end > 0 ? 1 : 0;
        starts[1] = 0;
    } else {
        starts[0] = ~commas[0] & (commas[0] << 1) & below(end);
        starts[1] = ~commas[1] & ((commas[1] << 1) | (commas[0] >> 63)) & below(end < 64 ? 0 : end - 64);
    }
    // The n-th of them.
    for (int k = n; k > 1; --k) {
        if (starts[0] != 0)
            starts[0] &= starts[0] - 1;
        else
            starts[1] &= starts[1] - 1;
    }
    if ((starts[0] | starts[1]) == 0) return false;  // fewer fields: no match
    const std::size_t field = starts[0] != 0 ? static_cast<std::size_t>(__builtin_ctzll(starts[0]))
                                             : 64 + static_cast<std::size_t>(__builtin_ctzll(starts[1]));
    const std::size_t field_end = next_place(commas, field, end);
    const std::size_t from = std::max(field, text_from);
    return field_end >= from + finder.text().size() && finder.find(bytes + from, bytes + field_end) != nullptr;
}

struct FieldTest {
    int field;
    const TextFinder* finder;
};

// Before a piece of the list is read: one whose field cannot hold the text is passed over, as
// the loop below would pass over it once read. A comment line that holds the text is read all
// the same (and the key looked for before it), as are the lines the loop shows.
bool piece_wanted(const void* context, const char* piece, std::size_t length, std::size_t text_from) {
    const auto& test = *static_cast<const FieldTest*>(context);
    if (length > 0 && piece[0] == ';') return true;
    return field_may_hold(piece, length, test.field, *test.finder, text_from);
}

std::int16_t search_lines(const char* text, int field_number, bool board, const std::uint8_t* colors) {
    if (Nd) Nd->seek(0);
    const bool shown = open_found_window(colors) != 0;  // without a window: counted only
    if (shown) wgotoxy(0, 0);
    kbflush();

    // A field that holds the text is part of its line, so a line whose bytes do not hold it
    // (read the same way) can never match: the stream passes over such lines unread, and over
    // those that hold it only outside the field; a line read is first looked at in its field.
    static const BoardFold board_fold;
    const TextFinder finder(text, board ? board_fold.map : nullptr);
    const FieldTest field_test{field_number, &finder};
    // The check is one of a field, so the stream may judge most pieces itself in blocks.
    const TextStream::PieceCheck check{&piece_wanted, &field_test, field_number, ',', ';'};

    int hits = 0;
    char line[LINE_SIZE];
    char fields[LINE_SIZE];
    // A waiting key stops the scan between two lines; it is discarded at the end.
    while (!kbhit()) {
        if (!Nd) break;
        Nd->skip_lines_without(finder, check);
        if (!Nd->gets(line, LINE_SIZE)) break;
        if (line[0] == ';') continue;
        if (!field_may_hold(line, std::strlen(line), field_number, finder, 0)) continue;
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
