// A node's text read whole, as today's lists need it: up to the nodelist's own limit of 1,024
// characters a line, where get_node stops at 99.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace mrl {

constexpr int NODE_LINE_MAX = 1024;

// The node's text from its node_ref to the end of its line, at most NODE_LINE_MAX characters,
// without the line end; an added node's text as get_node gives it. False (and `line` empty)
// when nothing can be read.
bool get_node_line(std::uint32_t node_ref, std::string& line);

// The node's whole line as it stands in its list (keyword and number too): the text from its
// node_ref on, after the part of the line before it (read back at most NODE_LINE_MAX bytes, to
// the previous line end). `text_from` is where the node's text begins in `line`; an added node
// has only its text (`text_from` 0). False (and `line` empty) when nothing can be read.
bool get_whole_line(std::uint32_t node_ref, std::string& line, std::size_t& text_from);

}  // namespace mrl
