/*
 * Reads a node's text from its list and, for get_whole_line, the part of the line before it as
 * well. get_whole_line first has get_node_line read forward from the node_ref, then goes back in
 * the same stream and puts the earlier part in front. Both move that stream's position.
 */
#include "nodelist/node_line.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "nodelist/node_text.h"
#include "platform/dos.h"
#include "tables/state.h"

namespace mrl {

bool get_node_line(std::uint32_t node_ref, std::string& line) {
    line.clear();
    if (node_ref >= ADDED_BASE && node_ref < PRIVATE_BASE) {
        std::array<char, NODE_TEXT_SIZE> text{};
        // get_node leaves the buffer alone when it fails, so the zeros turn a failure into an
        // empty line.
        get_node(node_ref, text.data());
        text.back() = '\0';
        line = text.data();
        return !line.empty();
    }
    std::uint64_t offset = 0;
    TextStream* stream = node_line_source(node_ref, offset);
    if (!stream || !stream->seek(offset)) return false;
    std::array<char, NODE_LINE_MAX + 1> text{};
    if (!stream->gets(text.data(), static_cast<int>(text.size()))) return false;
    line = text.data();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return true;
}

bool get_whole_line(std::uint32_t node_ref, std::string& line, std::size_t& text_from) {
    text_from = 0;
    if (!get_node_line(node_ref, line)) return false;
    std::uint64_t offset = 0;
    TextStream* stream = node_line_source(node_ref, offset);
    if (!stream || offset == 0) return true;
    // Offset 5000 starts reading at 3976, offset 300 at 0.
    const std::uint64_t from = offset > NODE_LINE_MAX ? offset - NODE_LINE_MAX : 0;
    if (!stream->seek(from)) return true;
    // gets() stops at each line end, so what follows the last one read is the line's start.
    std::string before;
    std::array<char, NODE_LINE_MAX + 1> piece{};
    // The stream's own position counts the bytes, since a CR LF reads as one character.
    while (stream->tell() < offset) {
        const std::uint64_t left = offset - stream->tell();
        // At most 1024 bytes are left, so left + 1, which counts the NUL, fits piece.
        if (!stream->gets(piece.data(), static_cast<int>(left) + 1)) break;
        before.append(piece.data());
        if (!before.empty() && before.back() == '\n') before.clear();
    }
    line.insert(0, before);
    text_from = before.size();
    return true;
}

}  // namespace mrl
