/*
 * Reads one screen row as a string, all 80 cells with trailing blanks kept and attributes dropped,
 * as UTF-8 or as raw bytes.
 */
#include "platform/screen.h"

#include "platform/cp437.h"

std::string screen_row_utf8(const Screen& screen, int row) {
    std::string out;
    for (int col = 0; col < Screen::cols; ++col) append_cp437_utf8(out, screen.at(row, col).ch);
    return out;
}

std::string screen_row_bytes(const Screen& screen, int row) {
    std::string out;
    for (int col = 0; col < Screen::cols; ++col) out += static_cast<char>(screen.at(row, col).ch);
    return out;
}
