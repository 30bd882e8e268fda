// The kit's text routines on NUL-terminated byte strings.
#pragma once
#include <cstddef>
#include <string_view>

// ASCII case, the way DOS folds names and the searches fold what they compare: only A-Z and
// a-z change; every other byte, the code page's own letters too, stays as it is.
constexpr bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The same text but for ASCII case (DOS names, nodelist keywords).
constexpr bool ascii_same_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}
// ascii_upper as a table of all 256 bytes, for the text finders that fold what they compare.
const unsigned char* ascii_upper_fold();

char* strchg(char* s, char oldch, char newch);  // replace every oldch by newch
char* strsetsz(char* s, std::size_t size);        // cut or blank-pad to exactly `size` chars
char* strltrim(char* s);                          // remove leading white space
char* strrtrim(char* s);                          // remove trailing white space
char* strtrim(char* s);                           // both
