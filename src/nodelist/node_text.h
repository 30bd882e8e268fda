// Node texts: get_node fetches the comma-separated node_record of a node_ref from the raw
// nodelist, QMNET.PVT, QMPOINT.PVT or NODELIST.QMA; split_node_record takes it apart.
#pragma once
#include <cstdint>

class TextStream;

namespace mrl {

constexpr std::uint32_t ADDED_BASE = 0x01000000;    // NODELIST.QMA records
constexpr std::uint32_t PRIVATE_BASE = 0x10000000;  // QMNET.PVT
constexpr std::uint32_t POINT_BASE = 0x20000000;    // QMPOINT.PVT
constexpr int NODE_TEXT_SIZE = 157;                 // room get_node needs in its buffer
constexpr int ADDED_RECORD_SIZE = 178;
constexpr int LINE_TEXT_MAX = 99;                   // what get_node reads of a line

// Fills `text` (room for NODE_TEXT_SIZE bytes) with the node's NUL-terminated text. A text
// source gives one line of at most 99 characters, newline kept when read; an added node gives
// "%s,%s,%s,%s,%s" of system name, place, sysop, phone and baud name. When nothing can be read
// `text` is left as it was.
void get_node(std::uint32_t node_ref, char* text);

// The text list a node_ref points into and the byte offset in it; nullptr for an added node
// or a list that is not open. get_node reads its lines from here.
TextStream* node_line_source(std::uint32_t node_ref, std::uint64_t& offset);

// A carriage return with more of its line after it becomes a blank, so that the fields after
// it are kept; the ones just before the line's end (or the text's) are left as they are.
void blank_inner_returns(char* text);

// Takes a node_record apart in place: every underscore becomes a blank, a carriage return inside
// the line a blank as well, the text ends at its newline or at a carriage return just before
// it, and fields are split at commas (a run of commas is one separator, leading commas are
// skipped). Stores up to `max_fields` field pointers and returns how many were found
// (all of them counted, even past max_fields); the pointers past the last field found point at
// an empty text. Fields: 1 system name, 2 place, 3 sysop, 4 phone, 5 baud, then one flag each.
int split_node_record(char* text, char** fields, int max_fields);

}  // namespace mrl
