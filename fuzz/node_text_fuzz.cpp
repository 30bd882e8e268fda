// get_node over arbitrary file contents in all four node_ref ranges: the raw nodelist,
// NODELIST.QMA, QMNET.PVT and QMPOINT.PVT, each present or absent, at positions inside, at and
// past the end of the file. Every text must be NUL-terminated within the caller's 157 bytes,
// a text line at most 99 characters, and an absent list must leave the buffer as it was.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "nodelist/node_text.h"
#include "tables/state.h"

using namespace mrl;

namespace {

struct Probe {
    std::uint32_t ref;
    bool text_source;
    bool open;
};

void probe(const Probe& p) {
    // Exactly the room get_node may use, on the heap, so that a write past it is caught.
    auto text = std::make_unique<char[]>(NODE_TEXT_SIZE);
    static const char prior[] = "as it was";
    std::memcpy(text.get(), prior, sizeof prior);
    get_node(p.ref, text.get());
    fuzz::check(fuzz::terminated_within(text.get(), NODE_TEXT_SIZE), "node text without a NUL");
    std::size_t len = std::strlen(text.get());
    if (!p.open) fuzz::check(std::strcmp(text.get(), prior) == 0, "absent list changed the buffer");
    if (p.text_source && p.open && std::strcmp(text.get(), prior) != 0)
        fuzz::check(len <= 99, "text line longer than 99 characters");
    fuzz::check(len <= NODE_TEXT_SIZE - 1, "node text too long");

    char* fields[12];
    int n = split_node_record(text.get(), fields, 12);
    fuzz::check(n >= 0, "negative field count");
    for (int i = 0; i < n && i < 12; ++i) {
        fuzz::check(fields[i] >= text.get() && fields[i] < text.get() + NODE_TEXT_SIZE,
                    "field outside the text");
        fuzz::check(std::strpbrk(fields[i], ",_\n") == nullptr, "separator left in a field");
        fuzz::check(fields[i][0] != '\0', "empty field counted");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    std::uint8_t present = in.u8();
    std::uint32_t pick[4] = {in.u32(), in.u32(), in.u32(), in.u32()};
    std::string_view body = in.rest();

    fuzz::fresh_program();
    std::string nd = fuzz::put_file("NODELIST.123", body);
    Nd = TextStream::open(nd);
    const bool pvt = present & 1, pnt = present & 2, qma = present & 4;
    if (pvt) {
        PVT_LST = TextStream::open(fuzz::put_file("QMNET.PVT", body));
        private_list = 1;
    }
    if (pnt) {
        Pd = TextStream::open(fuzz::put_file("QMPOINT.PVT", body));
        point_list = 1;
    }
    if (qma) {
        ADD_LST = BinaryStream::open(fuzz::put_file("NODELIST.QMA", body));
        nodes_added = 1;
    }
    fuzz::check(Nd != nullptr, "cannot open the scratch nodelist");

    const std::uint32_t n = static_cast<std::uint32_t>(body.size());
    std::vector<std::uint32_t> offsets = {0, 1, n ? n - 1 : 0, n, n + 1};
    for (std::uint32_t p : pick) offsets.push_back(p % (n + 2));

    std::vector<Probe> probes;
    for (std::uint32_t off : offsets) {
        probes.push_back({off, true, true});
        probes.push_back({PRIVATE_BASE + off, true, pvt});
        probes.push_back({POINT_BASE + off, true, pnt});
    }
    const std::uint32_t records = n / ADDED_RECORD_SIZE;
    for (std::uint32_t r : {0u, 1u, records ? records - 1 : 0u, records, records + 1, pick[0] % (records + 2)})
        probes.push_back({ADDED_BASE + r, false, qma});
    // The ends of the ranges, and the raw values the fuzzer chose.
    probes.push_back({0x00FFFFFF, true, true});
    probes.push_back({0x0FFFFFFF, false, qma});
    probes.push_back({0x1FFFFFFF, true, pvt});
    probes.push_back({0xFFFFFFFF, true, pnt});
    for (std::uint32_t p : pick) {
        bool text = p < ADDED_BASE || p >= PRIVATE_BASE;
        bool open = p < ADDED_BASE ? true : p < PRIVATE_BASE ? qma : p < POINT_BASE ? pvt : pnt;
        probes.push_back({p, text, open});
    }
    fuzz::run_guarded([&] {
        for (const Probe& p : probes) probe(p);
    });
    return 0;
}
