// The kit's text routines on NUL-terminated byte strings.
#pragma once
#include <cstddef>

// ASCII case, the way DOS folds names and the searches fold what they compare: only A-Z and
// a-z change; every other byte, the code page's own letters too, stays as it is.
constexpr bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// ascii_upper as a table of all 256 bytes, for the text finders that fold what they compare.
const unsigned char* ascii_upper_fold();

char* strchg(char* s, char oldch, char newch);  // replace every oldch by newch
char* strsetsz(char* s, std::size_t size);        // cut or blank-pad to exactly `size` chars
char* strltrim(char* s);                          // remove leading white space
char* strrtrim(char* s);                          // remove trailing white space
char* strtrim(char* s);                           // both
