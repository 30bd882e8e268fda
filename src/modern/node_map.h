// Where the index holds each node, by node_ref: read once from every page, when first needed.
#pragma once
#include <cstdint>
#include <utility>

#include "tables/state.h"

namespace mrl {

// The map (node_places), built on the first call.
const std::vector<node_place>& node_map();

// The places whose node_ref lies in [from, to), in node_ref order.
std::pair<const node_place*, const node_place*> places_between(std::uint32_t from, std::uint32_t to);

}  // namespace mrl
