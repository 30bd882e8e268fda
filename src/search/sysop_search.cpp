// F7: the sysop names of the index, by word, by name pair or by initial.
#include "search/sysop_search.h"

#include <cstring>

#include "nodelist/index_page.h"
#include "platform/text.h"
#include "search/results.h"
#include "search/str_pos.h"
#include "tables/state.h"

namespace mrl {

namespace {

constexpr std::size_t WORD_SIZE = 25;  // a longer word is cut to this

using Word = char[WORD_SIZE + 1];

// Copies at most WORD_SIZE characters of the word starting at s (ending at a blank or the end)
// into word; returns where the next word starts (runs of blanks count as one).
const char* cut_word(const char* s, Word& word) {
    std::size_t len = std::strcspn(s, " ");
    std::size_t kept = len < WORD_SIZE ? len : WORD_SIZE;
    std::memcpy(word, s, kept);
    word[kept] = '\0';
    s += len;
    while (*s == ' ') ++s;
    return s;
}

enum class Mode { word, name_pair, initial };

}  // namespace

std::int16_t search_user(char* text, std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
                         const std::uint8_t* colors) {
    const std::uint32_t noted = page_count;
    open_found_window(colors);  // opens before the text is looked at

    strtrim(text);
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');

    Word first{}, second{};
    Mode mode = Mode::word;
    const char* compared = first;
    if (std::strchr(text, ' ')) {
        cut_word(cut_word(text, first), second);
        mode = Mode::name_pair;
        compared = second;
    } else {
        cut_word(text, first);
    }
    const char initial = compared[0];
    if (std::strlen(compared) == 1) mode = Mode::initial;

    auto hit = [&](const index_entry& e) {
        if (mode == Mode::initial) return e.name[0] == initial;  // exact, as stored
        char name[sizeof e.name];
        std::memcpy(name, e.name, sizeof name);
        name[sizeof name - 1] = '\0';
        strtrim(name);
        if (mode == Mode::word) return str_pos(first, name, 1) != -1;
        Word name_first{}, name_second{};
        cut_word(cut_word(name, name_first), name_second);
        // The typed names in either order: JOHN SMITH finds SMITH JOHN.
        return str_pos(second, name_first, 1) != -1 && str_pos(first, name_second, 1) != -1;
    };
    return scan_index(refs, pages, count, noted, colors, hit, KeyTest::after_each_page,
                      DuplicateTest::always);
}

}  // namespace mrl
