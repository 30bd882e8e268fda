// A deterministic synthetic nodelist that looks like a real one (zones, regions, nets, hubs,
// Pvt/Hold/Down entries, names, places, phones, bauds and flags, the dated header line with its
// CRC, CR LF lines, a Ctrl-Z at the end). marlet-sample writes it; tests and benchmarks build
// sets of any size from it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qmfiles {

constexpr unsigned SAMPLE_DEFAULT_NODES = 2000;
// The most node lines asked for; the writer still checks the result fits the 16 MiB an index
// can point into (160,000 sample nodes take about 15.5 MiB).
constexpr unsigned SAMPLE_MAX_NODES = 160000;
// The nodelist's date: Friday, December 18, 2026, day number 352.
constexpr unsigned SAMPLE_DAY = 352;

// `nodes` node lines (1 to SAMPLE_MAX_NODES); the same nodes and seed give the same bytes.
std::string sample_nodelist(unsigned nodes, std::uint64_t seed);

}  // namespace qmfiles
