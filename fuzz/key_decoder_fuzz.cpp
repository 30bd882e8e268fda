// The key decoder under arbitrary terminal bytes, now and then repeated into a paste of 16 KiB,
// after a burst of 200,000 Esc bytes at the start of every run: bytes decoded in parts must give
// the keys of the same bytes decoded at once, every key must be one a PC keyboard gives (or the
// key that does nothing), and nothing may stay pending once the Esc delay has run out.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/key_decoder.h"
#include "platform/keys.h"

namespace {

constexpr std::size_t kBurst = 200000;  // Esc bytes in the paste that once overflowed the stack
constexpr std::size_t kPaste = 16384;   // small enough to keep the runs quick

// What a vt100 description and the Linux console's say, so that their keys take part.
const std::vector<KeyBinding>& description() {
    static const std::vector<KeyBinding> d = {
        {"\033OP", keys::F1}, {"\033Ol", keys::F8}, {"\033Ox", keys::F10}, {"\033Oq", keys::Pad7},
        {"\033[[A", keys::F1}, {"\033[25~", keys::ShiftF1}, {"\033[1~", keys::Home}, {"\033[", keys::F2},
    };
    return d;
}

}  // namespace

// The long burst, once before any input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KeyDecoder d(description());
    std::deque<KeyWord> out;
    d.feed(std::string(kBurst, '\033'), out);
    d.nothing_more(out);
    fuzz::check(out.size() == kBurst && !d.pending(), "a burst of Esc is not one Esc each");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    const std::uint8_t flags = in.u8();
    std::uint32_t seed = in.u8() | 1u;
    std::string bytes(in.rest());
    if ((flags & 0x80) && !bytes.empty()) {
        std::string burst;
        burst.reserve(kPaste + bytes.size());
        while (burst.size() < kPaste) burst += bytes;
        bytes.swap(burst);
    }
    const bool utf8 = (flags & 1) == 0;

    KeyDecoder whole(description(), utf8);
    std::deque<KeyWord> at_once;
    whole.feed(bytes, at_once);
    whole.nothing_more(at_once);
    fuzz::check(!whole.pending(), "bytes left pending after the Esc delay");

    KeyDecoder parts(description(), utf8);
    std::deque<KeyWord> in_parts;
    for (std::size_t at = 0; at < bytes.size();) {
        seed = seed * 1103515245u + 12345u;
        std::size_t n = 1 + (seed >> 16) % ((flags & 0x40) ? 4096 : 7);
        parts.feed(std::string_view(bytes).substr(at, n), in_parts);
        at += n;
    }
    parts.nothing_more(in_parts);
    fuzz::check(in_parts == at_once, "the keys depend on how the bytes were split");
    fuzz::check(at_once.size() <= bytes.size(), "more keys than bytes");
    for (KeyWord k : at_once)
        fuzz::check(k == keys::None || scan_of(k) != 0 || char_of(k) >= 0x80, "a key word no PC key gives");
    return 0;
}
