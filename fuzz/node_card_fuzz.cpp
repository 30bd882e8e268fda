// The node card's rules over arbitrary bytes: a list whose comment lines give a user-flag
// legend, a node text taken whole from it, and the card's rows. Every row must fit the card,
// nothing of the line may be lost from the card's copy of it, and a legend row must name a
// user flag.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "modern/card_rows.h"
#include "modern/node_card.h"
#include "nodelist/node_line.h"
#include "tables/state.h"

using namespace mrl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    const std::uint32_t at = in.u32();
    index_entry e;
    e.zone = in.u16(), e.net = in.u16(), e.node = in.u16(), e.point = in.u16(), e.type = in.u8();
    const std::string_view body = in.rest();

    fuzz::fresh_program();
    Nd = TextStream::open(fuzz::put_file("NODELIST.123", body));
    fuzz::check(Nd != nullptr, "cannot open the scratch nodelist");
    fuzz::run_guarded([&] {
        user_legend legend;
        read_user_legend(*Nd, legend);
        for (const auto& [flag, meaning] : legend) {
            fuzz::check(flag.size() >= 2 && flag[0] == 'U', "a legend row that names no user flag");
            fuzz::check(!meaning.empty(), "a legend row without its meaning");
        }
        std::string line;
        get_node_line(body.empty() ? 0 : at % static_cast<std::uint32_t>(body.size() + 1), line);
        fuzz::check(line.size() <= NODE_LINE_MAX, "a node line past 1,024 characters");
        const std::vector<std::string> rows = card_rows(e, line, legend);
        std::string copy;
        bool in_line = false;
        for (const std::string& r : rows) {
            fuzz::check(r.size() <= CARD_WIDTH, "a card row wider than the card");
            if (in_line) copy += r.substr(3);
            if (r == " Nodelist line") in_line = true;
        }
        fuzz::check(copy == line, "the card's copy of the line differs from the line");
    });
    return 0;
}
