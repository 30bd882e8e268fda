// What changed between two nodelists, node by node: nodes are matched by their address
// (zone:net/node[.point]); a node whose line differs in any other byte is changed.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "writers/qm_files.h"

namespace tools {

struct ListChanges {
    std::size_t old_nodes = 0, new_nodes = 0;
    std::size_t added = 0, removed = 0, changed = 0;
    // With want_report, one line a node in address order:
    //   "+ 1:123/45 <line>", "- 1:123/45 <line>", "~ 1:123/45 <field>: <old> -> <new>; ..."
    std::vector<std::string> report;
};

ListChanges compare_lists(std::string_view old_list, std::string_view new_list, bool want_report);

// "1:123/45", or "1:123/45.6" for a point.
std::string address_text(const qmfiles::Address& a);

}  // namespace tools
