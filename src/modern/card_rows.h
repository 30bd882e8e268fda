// The node card's rows: a node's whole line taken apart by today's flag and address rules.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nodelist/index_page.h"

namespace mrl {

constexpr int CARD_WIDTH = 78;  // a row of the card, the inside of a full-width window

using user_legend = std::vector<std::pair<std::string, std::string>>;

// Takes a legend row of a list's comment lines (";S    UMY   Mystic BBS"): true with the user
// flag ("UMY") and its meaning.
bool legend_row(std::string_view line, std::string& flag, std::string& meaning);

// Every row of the card for entry `e` whose nodelist line is `line`, its node text (from the
// system name on) starting at `text_from`; each row at most CARD_WIDTH characters. The line is
// shown whole. `legend` gives the list's user flags.
std::vector<std::string> card_rows(const index_entry& e, std::string_view line, const user_legend& legend,
                                   std::size_t text_from = 0);

// The reach rows and flag rows alone, for a text's flags (fields 6 on of `line`).
struct flag_rows {
    std::vector<std::string> reach;  // internet and e-mail addresses
    std::vector<std::string> flags;  // every other flag, with its meaning where one is known
};
flag_rows decode_flags(std::string_view line, const user_legend& legend);

}  // namespace mrl
