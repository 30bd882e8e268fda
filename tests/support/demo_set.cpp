/*
 * Turns the shared list texts into the writer's extras and writes them to a directory together
 * with a generated nodelist.
 */
#include "support/demo_set.h"

#include "support/demo_lists.h"
#include "writers/sample_nodelist.h"

namespace mrl::test {

std::string demo_private_list() { return qmfiles::crlf(demo_text::PRIVATE_LIST); }
std::string demo_point_list() { return qmfiles::crlf(demo_text::POINT_LIST); }
std::string demo_added_list() { return demo_text::ADDED_LIST; }

qmfiles::SetExtras demo_extras() {
    qmfiles::SetExtras x;
    x.private_list = demo_private_list();
    x.point_list = demo_point_list();
    x.added = demo_added_list();
    x.nodelist_number = DEMO_NODELIST_NUMBER;
    return x;
}

bool write_demo_set(const std::string& dir, unsigned nodes, std::uint64_t seed, std::string& error,
                    qmfiles::SetExtras extras) {
    // The writer's result is returned as it is, and `error` goes straight to the writer to be
    // filled in.
    return qmfiles::write_set_from_text(dir, qmfiles::sample_nodelist(nodes, seed), extras, nullptr, &error);
}

}  // namespace mrl::test
