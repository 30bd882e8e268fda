// Nodelist-like bytes made to catch a scan that passes over lines it should have read: long
// lines cut into pieces, comment lines, CR LF, LF and CR-only line ends, lone CRs, NUL bytes,
// a Ctrl-Z in the middle of the file, underscores and blanks, both cases. Deterministic for a
// given seed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mrl::test {

class ScanRng {
public:
    explicit ScanRng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int one_in) { return below(one_in) == 0; }

private:
    std::uint64_t s_;
};

struct ScanData {
    std::string bytes;               // the file
    std::vector<std::string> words;  // texts that occur in it (boards, places, phone parts, ...)
};

// About `lines` lines; with `ctrl_z`, a Ctrl-Z two thirds in, with more lines (and the same
// words) after it.
ScanData make_scan_data(std::uint64_t seed, int lines, bool ctrl_z);

// Texts to look for in `data`: pieces of its words, changed in case and with underscores and
// blanks exchanged, and texts that cross commas or are found nowhere.
std::vector<std::string> scan_queries(const ScanData& data, ScanRng& rng, int count);

}  // namespace mrl::test
