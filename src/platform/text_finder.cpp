// Finding a text in raw bytes: SSE2/AVX2 blocks where the text's ends allow it, else byte by byte.
#include "platform/text_finder.h"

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
// Block search: the text's first and last characters are looked for 16 (32) places at a time,
// and only where both stand is the whole text compared. `p` goes forward while a whole block
// of places still fits before `last_start`; the result is the place found, or nullptr with `p`
// where the byte-by-byte search goes on.
struct Blocks {
    const unsigned char* fold;
    std::string_view text;       // mapped
    const unsigned char* first;  // the one or two bytes that map to the first character
    const unsigned char* last;   // ... and to the last one
};

const unsigned char* find_sse2(const Blocks& b, const unsigned char*& p, const unsigned char* last_start) {
    const std::size_t to_last = b.text.size() - 1;
    const __m128i f0 = _mm_set1_epi8(static_cast<char>(b.first[0])), f1 = _mm_set1_epi8(static_cast<char>(b.first[1]));
    const __m128i l0 = _mm_set1_epi8(static_cast<char>(b.last[0])), l1 = _mm_set1_epi8(static_cast<char>(b.last[1]));
    for (; last_start - p >= 15; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + to_last));
        const __m128i both = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(x, f0), _mm_cmpeq_epi8(x, f1)),
                                           _mm_or_si128(_mm_cmpeq_epi8(y, l0), _mm_cmpeq_epi8(y, l1)));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1)
            if (same_text(b.fold, b.text, p + __builtin_ctz(mask))) return p + __builtin_ctz(mask);
    }
    return nullptr;
}

__attribute__((target("avx2"))) const unsigned char* find_avx2(const Blocks& b, const unsigned char*& p,
                                                                const unsigned char* last_start) {
    const std::size_t to_last = b.text.size() - 1;
    const __m256i f0 = _mm256_set1_epi8(static_cast<char>(b.first[0]));
    const __m256i f1 = _mm256_set1_epi8(static_cast<char>(b.first[1]));
    const __m256i l0 = _mm256_set1_epi8(static_cast<char>(b.last[0]));
    const __m256i l1 = _mm256_set1_epi8(static_cast<char>(b.last[1]));
    for (; last_start - p >= 31; p += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + to_last));
        const __m256i both = _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, f0), _mm256_cmpeq_epi8(x, f1)),
                                              _mm256_or_si256(_mm256_cmpeq_epi8(y, l0), _mm256_cmpeq_epi8(y, l1)));
        for (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(both)); mask != 0; mask &= mask - 1)
            if (same_text(b.fold, b.text, p + __builtin_ctz(mask))) return p + __builtin_ctz(mask);
    }
    return nullptr;
}

bool have_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

}  // namespace

TextFinder::TextFinder(std::string_view text, const unsigned char* fold) {
    static std::uint64_t made = 0;
    id_ = ++made;
    for (int b = 0; b < 256; ++b) fold_[b] = fold ? fold[b] : static_cast<unsigned char>(b);
    for (char c : text) text_ += static_cast<char>(fold_[static_cast<unsigned char>(c)]);
    holds_line_end_ = text_.find(static_cast<char>(fold_[static_cast<unsigned char>('\n')])) != std::string::npos;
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
    const bool first_ok = members(text_.front(), first_);
    const bool last_ok = members(text_.back(), last_);
    vector_ = first_ok && last_ok;
}

const unsigned char* TextFinder::find(const unsigned char* from, const unsigned char* to) const {
    const std::size_t m = text_.size();
    if (m == 0 || from == nullptr || to <= from || static_cast<std::size_t>(to - from) < m) return nullptr;
    const unsigned char* const last_start = to - m;  // the last place the text can begin
    const unsigned char* p = from;
#if defined(__x86_64__)
    if (vector_) {
        const Blocks b{fold_, text_, first_, last_};
        if (have_avx2())
            if (const unsigned char* at = find_avx2(b, p, last_start)) return at;
        if (const unsigned char* at = find_sse2(b, p, last_start)) return at;
    }
#endif
    const auto head = static_cast<unsigned char>(text_[0]);
    for (; p <= last_start; ++p)
        if (fold_[*p] == head && same_text(fold_, text_, p)) return p;
    return nullptr;
}
