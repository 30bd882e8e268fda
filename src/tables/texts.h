// The program's fixed vocabulary: node-type names, field labels, flag keywords and their
// descriptions, the baud names of added nodes and the names of the files it reads.
#pragma once
#include <array>

namespace mrl {

// Node-type names by the type byte of an index entry (trailing blanks are part of the texts).
extern const std::array<const char*, 10> nodelist_flags;
// The type name for any type byte; bytes of 10 and above show as "Unknown".
const char* node_type_name(unsigned type);

// Field labels of the node information window, each in a 16-character slot.
extern const char places[7][16];

// Known nodelist flags, tried in row order; row k (1-19) is flag_search[k - 1]. Row 20 has no
// keyword: it stands for every other flag.
constexpr int FLAG_ROWS = 20;
extern const std::array<const char*, FLAG_ROWS - 1> flag_search;
// Descriptions by row - 1: five blanks, the text and a line end, each in a 38-character slot.
extern const char flag_defs[FLAG_ROWS][38];

// Baud names of an added node by baud index 1-11 (index 0 of the array is index 1).
extern const std::array<const char*, 11> added_baud_names;
// The baud name for any index; outside 1-11 it is "?".
const char* added_baud_name(unsigned index);

// File names in the nodelist directory, as 12-character texts padded with blanks.
extern const char* const USERLIST_NAME;  // "USERLIST.QMX"
extern const char* const NODELIST_PATTERN;  // "NODELIST.*  "
extern const char* const QMPOINT_NAME;   // "QMPOINT.PVT "
extern const char* const QMNET_NAME;     // "QMNET.PVT   "
extern const char* const QMA_NAME;       // "NODELIST.QMA"
extern const char* const NODELIST_QMX_NAME;  // "NODELIST.QMX"

}  // namespace mrl
