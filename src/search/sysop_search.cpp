// F7: the sysop names of the index, by word, by name pair or by initial.
#include "search/sysop_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "nodelist/index_page.h"
#include "platform/dos.h"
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

// Page tests: which slots of a page image can be hits, one bit a slot.

// The slots whose name field begins with `initial`, as stored.
std::uint32_t slots_beginning_with(const std::uint8_t* page, char initial) {
    std::uint32_t slots = 0;
    for (int slot = 0; slot < SLOTS; ++slot)
        if (slot_name_field(slot, page)[0] == initial) slots |= 1U << slot;
    return slots;
}

// The slots whose name field holds the finder's word wholly inside it, letters compared without
// regard to case. str_pos finds a word in a name (or in a part of it) nowhere else, so only
// these can be hits; one search through the page's bytes finds them all.
std::uint32_t slots_holding(const std::uint8_t* page, const TextFinder& word) {
    constexpr std::size_t FIELD = sizeof index_entry{}.name - 1;  // the stored name's 15 bytes
    const auto* first = reinterpret_cast<const unsigned char*>(slot_name_field(0, page));
    const auto* end =
        reinterpret_cast<const unsigned char*>(slot_name_field(SLOTS - 1, page)) + FIELD;
    const std::size_t m = word.text().size();
    std::uint32_t slots = 0;
    for (const unsigned char* at = word.find(first, end); at; at = word.find(at + 1, end)) {
        const auto from_first = static_cast<std::size_t>(at - first);
        if (from_first % SLOT_SIZE + m <= FIELD) slots |= 1U << (from_first / SLOT_SIZE);
    }
    return slots;
}

// Looks for a word through all the pages held after a page at once, so that the pages that
// hold it nowhere are passed over without a look of their own. Only a word wholly inside a
// page's bytes can be in one of its name fields.
class PagesWithout {
public:
    explicit PagesWithout(const TextFinder& word) : word_(word) {}
    // False when page `number` (given as the scan gives it) holds the word nowhere.
    bool may_hold(const std::uint8_t* page, std::uint32_t number, std::size_t held) {
        if (number >= looked_from_ && number < next_with_) return false;
        const std::size_t pages = std::max<std::size_t>(held / PAGE_SIZE, 1);
        const unsigned char* at = word_.find(page, page + pages * PAGE_SIZE);
        looked_from_ = number;
        next_with_ = number + static_cast<std::uint32_t>(
                                  at ? static_cast<std::size_t>(at - page) / PAGE_SIZE : pages);
        return next_with_ == number;
    }

private:
    const TextFinder& word_;
    // Pages from looked_from_ up to before next_with_ hold the word nowhere.
    std::uint32_t looked_from_ = 1, next_with_ = 0;
};

}  // namespace

std::int16_t search_user(char* text, std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
                         const std::uint8_t* colors) {
    const std::uint32_t noted = page_count;
    open_found_window(colors);  // opens before the text is looked at

    strtrim(text);
    for (char* p = text; *p; ++p) *p = ascii_upper(*p);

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
    // Only slots whose name holds the compared words are looked at one by one.
    // Folded as str_pos folds them.
    const TextFinder first_word(first, ascii_upper_fold()), second_word(second, ascii_upper_fold());
    // A page must hold both words of a pair: the longer, likely the rarer, is looked for ahead.
    // On a page that holds it, the other is looked for first: pages of a common name (sorted
    // together) then cost one look each rather than one for every slot holding it.
    const bool second_ahead = mode == Mode::name_pair && std::strlen(second) > std::strlen(first);
    const TextFinder& ahead_word = second_ahead ? second_word : first_word;
    const TextFinder& other_word = second_ahead ? first_word : second_word;
    PagesWithout ahead(ahead_word);
    auto may_hit = [&](const std::uint8_t* page, std::uint32_t number,
                       std::size_t held) -> std::uint32_t {
        if (mode == Mode::initial) return slots_beginning_with(page, initial);
        if (!ahead.may_hold(page, number, held)) return 0;
        if (mode == Mode::word) return slots_holding(page, first_word);
        const std::uint32_t slots = slots_holding(page, other_word);
        return slots != 0 ? slots & slots_holding(page, ahead_word) : 0;
    };
    return scan_index(refs, pages, count, noted, colors, hit, KeyTest::after_each_page,
                      DuplicateTest::always, may_hit);
}

}  // namespace mrl
