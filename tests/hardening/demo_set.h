// A demo-like nodelist set: a synthetic raw nodelist from the sample writer plus a private net,
// two points and two added nodes, so that every node_ref range holds entries. Shared by the
// hardening tests, the soak run and the fuzz targets (header only: the fuzz build has no tests).
#pragma once
#include <cstdint>
#include <string>

#include "writers/qm_files.h"
#include "writers/sample_nodelist.h"

namespace mrl::hardening {

inline qmfiles::SetExtras demo_extras() {
    qmfiles::SetExtras x;
    x.private_list = qmfiles::crlf(
        "; a private net that the public nodelist does not show\n"
        "Host,9999,Demo_Private_Net,Home_Town,Pat_Private,-Unpublished-,300,CM,XA,IBN\n"
        ",1,The_Back_Room,Home_Town,Sam_Secret,-Unpublished-,300,CM,XA,IBN\n"
        ",2,Basement_Labs,Home_Town,Tess_Tinker,-Unpublished-,300,XX,ITN\n");
    x.point_list = qmfiles::crlf(
        "Boss,1:1000/0\n"
        ",1,Demo_Point_One,Dallas_TX,Pete_Point,-Unpublished-,300,XA\n"
        ",2,Demo_Point_Two,Dallas_TX,Paula_Point,-Unpublished-,9600,XA,V34\n");
    x.added =
        "2:2000/999,Added_Demo_BBS,Hamburg,Ada_Lovelace,49-40-555-0100,19200\n"
        "1:1000/998,Another_Added_Node,Dallas_TX,Charles_Babbage,1-214-555-0101,9600\n";
    x.nodelist_number = 352;
    return x;
}

// Writes the demo set of `nodes` sample nodes into `dir`; false with `error` set on failure.
inline bool write_demo_set(const std::string& dir, unsigned nodes, std::uint64_t seed, std::string& error,
                           qmfiles::SetExtras extras = demo_extras()) {
    return qmfiles::write_set_from_text(dir, qmfiles::sample_nodelist(nodes, seed), extras, nullptr, &error);
}

}  // namespace mrl::hardening
