#include "modern/find_anywhere.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "browser/list_view.h"
#include "modern/node_map.h"
#include "nodelist/index_page.h"
#include "nodelist/node_text.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "platform/text.h"
#include "search/found_buffer.h"
#include "search/results.h"
#include "tables/state.h"

namespace mrl {

const char* const FIND_TEMPLATE =
    " ' Find anywhere : ' PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP";
const char* const FIND_SEARCHING = "    Searching.......%s";

namespace {

constexpr int LINE_PIECE = 1025;

class Finder {
public:
    Finder(const char* text, std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
           const std::uint8_t* colors)
        : finder_(text, ascii_upper_fold()), refs_(refs), pages_(pages), count_(count), colors_(colors),
          shown_(FOUND != 0) {}

    // A text list whose node_refs are base + the byte of the node's text; refs at `limit` and
    // above belong to another source.
    void scan_list(TextStream* list, std::uint32_t base, std::uint32_t limit) {
        if (!list || stopped_) return;
        list->seek(0);
        std::array<char, LINE_PIECE> piece{};
        std::string line;
        while (!stop_asked()) {
            // Lines that cannot hold the text are passed over without being read.
            list->skip_lines_without(finder_);
            const std::uint64_t start = list->tell();
            if (start >= limit - base) break;
            line.clear();
            if (!read_piece(*list, piece, line)) break;
            while (line.back() != '\n' && read_piece(*list, piece, line)) {}
            if (!holds(line)) continue;
            const std::uint64_t next = list->tell();
            const std::uint64_t end = std::min<std::uint64_t>(next, limit - base);
            // A hit's text is the rest of this line from its node_ref, as get_node reads it.
            list_places(base + static_cast<std::uint32_t>(start), base + static_cast<std::uint32_t>(end),
                        line, LINE_TEXT_MAX);
        }
    }

    void scan_added() {
        if (!ADD_LST || stopped_) return;
        const std::uint64_t records = ADD_LST->size() / ADDED_RECORD_SIZE;
        for (std::uint64_t k = 0; k < records && k < PRIVATE_BASE - ADDED_BASE && !stop_asked(); ++k) {
            const std::uint32_t ref = ADDED_BASE + static_cast<std::uint32_t>(k);
            std::array<char, NODE_TEXT_SIZE> text{};
            get_node(ref, text.data());
            text.back() = '\0';
            if (holds(text.data())) list_places(ref, ref + 1, text.data(), std::string_view::npos);
        }
    }

    std::int16_t count() const { return count_; }

private:
    // Adds the next piece of a line to `line`, NUL bytes and all: a NUL in a line is data to
    // this search, not the end of the piece. The piece's length is what the stream went on
    // by, less the CR of a CR LF, which reads as the LF alone.
    static bool read_piece(TextStream& list, std::array<char, LINE_PIECE>& piece, std::string& line) {
        const std::uint64_t from = list.tell();
        if (!list.gets(piece.data(), LINE_PIECE)) return false;
        auto length = static_cast<std::size_t>(list.tell() - from);
        if (length > LINE_PIECE - 1 || (length >= 2 && piece[length - 1] != '\n' && piece[length - 2] == '\n')) --length;
        line.append(piece.data(), length);
        return true;
    }
    bool holds(const std::string& s) const {
        const auto* from = reinterpret_cast<const unsigned char*>(s.data());
        return finder_.find(from, from + s.size()) != nullptr;
    }
    // A key stops the scan; it is left waiting, as the sysop search leaves it.
    bool stop_asked() {
        if (!stopped_ && kbhit()) stopped_ = true;
        return stopped_;
    }
    // Every index entry whose node_ref lies in [from, to): the node of the line found. `line`
    // is what the list holds from `from` on, so a node's text is the `most` characters of it
    // from its node_ref (up to a NUL), without reading it again.
    void list_places(std::uint32_t from, std::uint32_t to, std::string_view line, std::size_t most) {
        auto [p, end] = places_between(from, to);
        for (std::uint32_t previous = 0; p != end; ++p) {
            if (p->node_ref == previous) continue;  // two entries of one node: listed once
            previous = p->node_ref;
            if (count_ < FOUND_MAX) count_ = add_node(refs_, pages_, count_, p->node_ref, p->page);
            if (!shown_) continue;
            const std::string_view shown = line.substr(p->node_ref - from, most);
            std::array<char, NODE_TEXT_SIZE> text{};
            shown.copy(text.data(), std::min(shown.size(), text.size() - 1));
            display_str(text.data(), static_cast<std::uint16_t>(row_), p->zone, p->net, p->node, p->point);
            if (++row_ == 16) row_ = pause_screen(colors_);
        }
    }

    TextFinder finder_;
    std::uint32_t* refs_;
    std::uint32_t* pages_;
    std::int16_t count_;
    const std::uint8_t* colors_;
    bool shown_;
    bool stopped_ = false;
    int row_ = 0;
};

}  // namespace

std::int16_t find_anywhere(char* text, std::uint32_t* refs, std::uint32_t* pages, std::int16_t count,
                           const std::uint8_t* colors) {
    const std::uint32_t noted = page_count;
    if (count < 0) count = 0;
    if (count > FOUND_MAX) count = FOUND_MAX;
    open_found_window(colors);
    Finder finder(text, refs, pages, count, colors);
    if (text[0] != '\0') {
        finder.scan_list(Nd.get(), 0, ADDED_BASE);
        finder.scan_list(PVT_LST.get(), PRIVATE_BASE, POINT_BASE);
        finder.scan_list(Pd.get(), POINT_BASE, 0xFFFFFFFFU);
        finder.scan_added();
    }
    if (finder.count() > 0) {
        if (FOUND != 0) pause_screen(colors);
    } else {
        get_buffer(noted);  // node_entry again holds the page the list shows
    }
    close_found_window();
    return static_cast<std::int16_t>(finder.count() - 1);
}

}  // namespace mrl
