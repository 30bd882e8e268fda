// The kit's text routines on NUL-terminated byte strings.
#pragma once
#include <cstddef>

char* strchg(char* s, char oldch, char newch);  // replace every oldch by newch
char* strsetsz(char* s, std::size_t size);        // cut or blank-pad to exactly `size` chars
char* strltrim(char* s);                          // remove leading white space
char* strrtrim(char* s);                          // remove trailing white space
char* strtrim(char* s);                           // both
