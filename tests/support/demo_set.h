// The demo set, as scripts/demo builds it: a synthetic nodelist from the sample writer with a
// private net, two points and two added nodes, so that every node_ref range holds entries. The
// lists are the files in tests/support/demo_set, shared by the demo, the tests, the soak run
// and the fuzz targets.
#pragma once
#include <cstdint>
#include <string>

#include "writers/qm_files.h"

namespace mrl::test {

constexpr unsigned DEMO_NODES = 2000;       // scripts/demo's marlet-sample --nodes
constexpr unsigned DEMO_NODELIST_NUMBER = 352;  // its NODELIST.352

// The lists as the front-end keeps them: the private and point lists in DOS text (CR LF), the
// added nodes with LF.
std::string demo_private_list();
std::string demo_point_list();
std::string demo_added_list();

// The three lists and the nodelist number, for the writers.
qmfiles::SetExtras demo_extras();

// Writes the demo set of `nodes` sample nodes into `dir`; false with `error` set on failure.
bool write_demo_set(const std::string& dir, unsigned nodes, std::uint64_t seed, std::string& error,
                    qmfiles::SetExtras extras = demo_extras());

}  // namespace mrl::test
