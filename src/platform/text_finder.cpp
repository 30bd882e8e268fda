// Finding a text in raw bytes: SSE2/AVX2/AVX-512 blocks where the text's characters allow it,
// else byte by byte.
#include "platform/text_finder.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The text (already mapped) at `at`, every byte there mapped through `fold`.
bool same_text(const unsigned char* fold, std::string_view text, const unsigned char* at) {
    for (std::size_t j = 0; j < text.size(); ++j)
        if (fold[at[j]] != static_cast<unsigned char>(text[j])) return false;
    return true;
}

#if defined(__x86_64__)
// Block search: the text's first, middle and last characters are looked for 16 (32, 64) places
// at a time, and only where all three stand is the whole text compared; with a stop byte, its
// places in the block are found from the same loaded bytes. `p` goes forward while a whole
// block of places still fits before `last_start`; the result is the place found, or nullptr
// with `p` where the byte-by-byte search goes on.
struct Blocks {
    const unsigned char* fold;
    std::string_view text;       // mapped
    const unsigned char* first;  // the one or two bytes that map to the first character
    const unsigned char* middle; // ... to the character at `middle_at`
    std::size_t middle_at;
    const unsigned char* last;   // ... and to the last one
    unsigned char stop;
};

// The answer within one block at `p`: bit i of `found` marks place p + i as holding the three
// characters, bit i of `stops` the stop byte there. nullptr when the block has neither.
template <bool STOP>
inline const unsigned char* in_block(const Blocks& b, const unsigned char* p, std::uint64_t found, std::uint64_t stops) {
    const std::uint64_t first_stop = stops & (~stops + 1);
    if (STOP && stops) found &= first_stop | (first_stop - 1);  // nothing after the stop counts
    for (; found != 0; found &= found - 1)
        if (same_text(b.fold, b.text, p + __builtin_ctzll(found))) return p + __builtin_ctzll(found);
    if (STOP && stops) return p + __builtin_ctzll(stops);
    return nullptr;
}

template <bool STOP>
const unsigned char* find_sse2(const Blocks& b, const unsigned char*& p, const unsigned char* last_start) {
    const std::size_t to_last = b.text.size() - 1, to_middle = b.middle_at;
    auto set = [](unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); };
    const __m128i f0 = set(b.first[0]), f1 = set(b.first[1]), m0 = set(b.middle[0]), m1 = set(b.middle[1]);
    const __m128i l0 = set(b.last[0]), l1 = set(b.last[1]), s = set(b.stop);
    for (; last_start - p >= 15; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + to_last));
        const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + to_middle));
        const __m128i all = _mm_and_si128(
            _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(x, f0), _mm_cmpeq_epi8(x, f1)),
                          _mm_or_si128(_mm_cmpeq_epi8(y, l0), _mm_cmpeq_epi8(y, l1))),
            _mm_or_si128(_mm_cmpeq_epi8(z, m0), _mm_cmpeq_epi8(z, m1)));
        const auto found = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(all)));
        const auto stops = STOP ? static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, s)))) : 0;
        if ((found | stops) == 0) continue;
        if (const unsigned char* at = in_block<STOP>(b, p, found, stops)) return at;
    }
    return nullptr;
}

template <bool STOP>
__attribute__((target("avx2"))) const unsigned char* find_avx2(const Blocks& b, const unsigned char*& p,
                                                                const unsigned char* last_start) {
    const std::size_t to_last = b.text.size() - 1, to_middle = b.middle_at;
#define SET(c) _mm256_set1_epi8(static_cast<char>(c))
    const __m256i f0 = SET(b.first[0]), f1 = SET(b.first[1]), m0 = SET(b.middle[0]), m1 = SET(b.middle[1]);
    const __m256i l0 = SET(b.last[0]), l1 = SET(b.last[1]), s = SET(b.stop);
#undef SET
    for (; last_start - p >= 31; p += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + to_last));
        const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + to_middle));
        const __m256i all = _mm256_and_si256(
            _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, f0), _mm256_cmpeq_epi8(x, f1)),
                             _mm256_or_si256(_mm256_cmpeq_epi8(y, l0), _mm256_cmpeq_epi8(y, l1))),
            _mm256_or_si256(_mm256_cmpeq_epi8(z, m0), _mm256_cmpeq_epi8(z, m1)));
        const auto found = static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(all)));
        const auto stops = STOP ? static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, s)))) : 0;
        if ((found | stops) == 0) continue;
        if (const unsigned char* at = in_block<STOP>(b, p, found, stops)) return at;
    }
    return nullptr;
}

template <bool STOP>
__attribute__((target("avx512f,avx512bw"))) const unsigned char* find_avx512(const Blocks& b, const unsigned char*& p,
                                                                              const unsigned char* last_start) {
    const std::size_t to_last = b.text.size() - 1, to_middle = b.middle_at;
#define SET(c) _mm512_set1_epi8(static_cast<char>(c))
    const __m512i f0 = SET(b.first[0]), f1 = SET(b.first[1]), m0 = SET(b.middle[0]), m1 = SET(b.middle[1]);
    const __m512i l0 = SET(b.last[0]), l1 = SET(b.last[1]), s = SET(b.stop);
#undef SET
    for (; last_start - p >= 63; p += 64) {
        const __m512i x = _mm512_loadu_si512(p);
        const __m512i y = _mm512_loadu_si512(p + to_last);
        const __m512i z = _mm512_loadu_si512(p + to_middle);
        const std::uint64_t found = (_mm512_cmpeq_epi8_mask(x, f0) | _mm512_cmpeq_epi8_mask(x, f1)) &
                                    (_mm512_cmpeq_epi8_mask(y, l0) | _mm512_cmpeq_epi8_mask(y, l1)) &
                                    (_mm512_cmpeq_epi8_mask(z, m0) | _mm512_cmpeq_epi8_mask(z, m1));
        const std::uint64_t stops = STOP ? _mm512_cmpeq_epi8_mask(x, s) : 0;
        if ((found | stops) == 0) continue;
        if (const unsigned char* at = in_block<STOP>(b, p, found, stops)) return at;
    }
    return nullptr;
}

#endif

// The widest blocks this processor has, found once before the program starts: a look at a
// line asks for them, and must not pay for a guarded first use each time.
unsigned blocks_here() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 16;
#else
    return 0;
#endif
}
const unsigned has_blocks = blocks_here();
unsigned allowed_blocks = 64;  // widest_blocks()

// The widest block search this processor has and the scan may use, in bytes (0: none).
unsigned widest() { return has_blocks < allowed_blocks ? has_blocks : allowed_blocks; }

}  // namespace

void TextFinder::widest_blocks(unsigned bytes) { allowed_blocks = bytes; }

unsigned TextFinder::blocks() { return widest(); }

bool TextFinder::at(const unsigned char* at) const { return same_text(fold_, text_, at); }

TextFinder::TextFinder(std::string_view text, const unsigned char* fold) {
    static std::uint64_t made = 0;
    id_ = ++made;
    for (int b = 0; b < 256; ++b) fold_[b] = fold ? fold[b] : static_cast<unsigned char>(b);
    for (char c : text) text_ += static_cast<char>(fold_[static_cast<unsigned char>(c)]);
    holds_line_end_ = text_.find(static_cast<char>(fold_[static_cast<unsigned char>('\n')])) != std::string::npos;
    for (int b = 0; b < 256; ++b) in_text_[b] = text_.find(static_cast<char>(fold_[b])) != std::string::npos;
    if (text_.empty()) return;
    // The raw bytes that map to a character: the block search takes at most two.
    auto members = [&](char mapped, unsigned char (&out)[2]) {
        int n = 0;
        for (int b = 0; b < 256; ++b)
            if (fold_[b] == static_cast<unsigned char>(mapped)) {
                if (n < 2) out[n] = static_cast<unsigned char>(b);
                ++n;
            }
        if (n == 1) out[1] = out[0];
        return n <= 2;  // never 0: the character's own byte maps to it
    };
    // A third character besides the two ends: in text such as a nodelist's, the ends alone
    // stand together at many places that are not the text.
    marks_.middle_at = text_.size() / 2;
    const bool first_ok = members(text_.front(), marks_.first);
    const bool middle_ok = members(text_[marks_.middle_at], marks_.middle);
    const bool last_ok = members(text_.back(), marks_.last);
    marks_.usable = first_ok && middle_ok && last_ok;
}

template <bool STOP>
const unsigned char* TextFinder::look(const unsigned char* from, const unsigned char* to, unsigned char stop) const {
    const std::size_t m = text_.size();
    if (from == nullptr || to <= from) return nullptr;
    auto stop_in = [&](const unsigned char* a) {
        return STOP && a < to ? static_cast<const unsigned char*>(std::memchr(a, stop, static_cast<std::size_t>(to - a))) : nullptr;
    };
    if (m == 0 || static_cast<std::size_t>(to - from) < m) return stop_in(from);
    const unsigned char* const last_start = to - m;  // the last place the text can begin
    const unsigned char* p = from;
#if defined(__x86_64__)
    if (marks_.usable) {
        const Blocks b{fold_, text_, marks_.first, marks_.middle, marks_.middle_at, marks_.last, stop};
        const unsigned w = widest();
        if (w >= 64)
            if (const unsigned char* at = find_avx512<STOP>(b, p, last_start)) return at;
        if (w >= 32)
            if (const unsigned char* at = find_avx2<STOP>(b, p, last_start)) return at;
        if (w >= 16)
            if (const unsigned char* at = find_sse2<STOP>(b, p, last_start)) return at;
    }
#endif
    const auto head = static_cast<unsigned char>(text_[0]);
    for (; p <= last_start; ++p) {
        if (STOP && *p == stop) return p;
        if (fold_[*p] == head && same_text(fold_, text_, p)) return p;
    }
    return stop_in(p);  // the last bytes, where the text cannot begin
}

const unsigned char* TextFinder::find(const unsigned char* from, const unsigned char* to) const {
    return look<false>(from, to, 0);
}

const unsigned char* TextFinder::find_or_stop(const unsigned char* from, const unsigned char* to, unsigned char stop) const {
    return look<true>(from, to, stop);
}

namespace {
void byte_places_plain(const unsigned char* from, std::size_t n, unsigned char a, unsigned char b, std::uint64_t& first,
                       std::uint64_t& second) {
    std::size_t i = 0;
#if defined(__x86_64__)
    const __m128i va = _mm_set1_epi8(static_cast<char>(a)), vb = _mm_set1_epi8(static_cast<char>(b));
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        first |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, va)))) << i;
        second |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vb)))) << i;
    }
#endif
    for (; i < n; ++i) {
        first |= static_cast<std::uint64_t>(from[i] == a) << i;
        second |= static_cast<std::uint64_t>(from[i] == b) << i;
    }
}

#if defined(__x86_64__)
// Masked loads: the bytes past `n` are never touched, so the stretch may end anywhere.
__attribute__((target("avx512f,avx512bw"))) BytePlaces byte_places_avx512(const unsigned char* from, std::size_t n,
                                                                           unsigned char a, unsigned char b) {
    const __m512i va = _mm512_set1_epi8(static_cast<char>(a)), vb = _mm512_set1_epi8(static_cast<char>(b));
    BytePlaces out;
    for (std::size_t w = 0; w < 2 && w * 64 < n; ++w) {
        const std::size_t left = n - w * 64;
        const __mmask64 in = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        const __m512i x = _mm512_maskz_loadu_epi8(in, from + w * 64);
        out.first[w] = _mm512_mask_cmpeq_epi8_mask(in, x, va);
        out.second[w] = _mm512_mask_cmpeq_epi8_mask(in, x, vb);
    }
    return out;
}
#endif
}  // namespace

BytePlaces byte_places(const unsigned char* from, std::size_t n, unsigned char a, unsigned char b) {
    if (n > 128) n = 128;
#if defined(__x86_64__)
    if (widest() >= 64) return byte_places_avx512(from, n, a, b);
#endif
    BytePlaces out;
    for (std::size_t w = 0; w < 2 && w * 64 < n; ++w)
        byte_places_plain(from + w * 64, std::min<std::size_t>(n - w * 64, 64), a, b, out.first[w], out.second[w]);
    return out;
}
