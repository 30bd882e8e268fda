/*
 * Edits NUL-terminated strings within the caller's buffer and returns the same pointer, so calls
 * nest; the fold table is built from ascii_upper on first use, then shared.
 */
#include "platform/text.h"

#include <array>
#include <cstring>

namespace {
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

char* strchg(char* s, char oldch, char newch) {
    for (char* p = s; *p; ++p)
        if (*p == oldch) *p = newch;
    return s;
}

// The buffer needs size + 1 bytes: "ab" with size 4 gains two blanks and a NUL at index 4.
char* strsetsz(char* s, std::size_t size) {
    std::size_t len = std::strlen(s);
    if (len < size) std::memset(s + len, ' ', size - len);
    s[size] = '\0';
    return s;
}

char* strltrim(char* s) {
    std::size_t skip = 0;
    while (s[skip] && is_space(s[skip])) ++skip;
    // The ranges can overlap, hence memmove; the + 1 carries the NUL along.
    if (skip) std::memmove(s, s + skip, std::strlen(s + skip) + 1);
    return s;
}

char* strrtrim(char* s) {
    std::size_t len = std::strlen(s);
    while (len > 0 && is_space(s[len - 1])) s[--len] = '\0';
    return s;
}

// Trimming the right end first leaves strltrim fewer bytes to move.
char* strtrim(char* s) { return strltrim(strrtrim(s)); }

const unsigned char* ascii_upper_fold() {
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>(ascii_upper(static_cast<char>(b)));
        return t;
    }();
    return table.data();
}
