// What a set already holds that a rebuild must carry over unchanged: the added nodes, which the set
// keeps only as NODELIST.QMA records and their index entries.
#pragma once
#include <string>
#include <string_view>

namespace tools {

// The added-nodes text form (one "zone:net/node[.point],system,place,sysop,phone,baud" line a
// record, in record order) that gives back these NODELIST.QMA records and their index entries.
std::string added_text_from_set(std::string_view userlist, std::string_view added_records);

}  // namespace tools
