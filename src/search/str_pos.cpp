// The substring test of the sysop, phone and board searches.
#include "search/str_pos.h"

#include "platform/text.h"

namespace mrl {

namespace {
char folded(char c, bool fold) { return fold ? ascii_upper(c) : c; }
}  // namespace

int str_pos(const char* pattern, const char* text, int fold) {
    if (pattern[0] == '\0' || text[0] == '\0') return -1;
    const bool f = (fold & 0xFF) != 0;
    int i = 0, k = 0;
    // A mismatch restarts the pattern at the next text character, not at the failing one:
    // a partial match is never re-examined (so AB is not found in AAB).
    while (text[i] != '\0' && pattern[k] != '\0') {
        if (folded(text[i], f) == folded(pattern[k], f))
            ++k;
        else
            k = 0;
        ++i;
    }
    return pattern[k] == '\0' ? i - k + 1 : -1;
}

}  // namespace mrl
