// Looking for a text in raw bytes, optionally through a byte map such as a case fold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A text to look for in raw bytes. Each byte is mapped through `fold` (256 entries) on both sides
// before it is compared; without a map bytes compare as they stand. Made once per scan, used
// for every stretch of bytes looked through.
class TextFinder {
public:
    explicit TextFinder(std::string_view text, const unsigned char* fold = nullptr);
    TextFinder(const TextFinder&) = delete;
    TextFinder& operator=(const TextFinder&) = delete;
    // Where the text first begins in [from, to), or nullptr (always for an empty text).
    const unsigned char* find(const unsigned char* from, const unsigned char* to) const;
    // The same, but a raw byte `stop` ends the look where it stands first: the result is the
    // earlier of the two places (either, where they are one), or nullptr when [from, to) holds
    // neither. One pass over the bytes for both, as a scan that must end at a marker needs.
    const unsigned char* find_or_stop(const unsigned char* from, const unsigned char* to, unsigned char stop) const;
    std::string_view text() const { return text_; }
    // True when a line end could be part of the text (so a line's bytes alone cannot show it).
    bool holds_line_end() const { return holds_line_end_; }
    // A number of its own, never that of another finder made before it in the process.
    std::uint64_t id() const { return id_; }
    // The widest blocks (64, 32, 16 bytes; 0: none) the search may use, where the processor
    // has them; 64 unless changed. For tests, so that each width's code is run on a machine
    // that has a wider one.
    static void widest_blocks(unsigned bytes);
    // The widest blocks in use now (64, 32, 16; 0: none): the processor's, within widest_blocks().
    static unsigned blocks();
    // The raw bytes that may stand at the text's first, middle (at `middle_at`) and last
    // places, two each (the same twice when one byte does), for a block pass of a reader's own
    // that looks for other bytes in the same loads; `usable` is false when more bytes map to
    // one of those characters.
    struct Marks {
        unsigned char first[2] = {0, 0}, middle[2] = {0, 0}, last[2] = {0, 0};
        std::size_t middle_at = 0;
        bool usable = false;
    };
    const Marks& marks() const { return marks_; }
    // True when the text begins at `at` (whose text().size() bytes must be readable).
    bool at(const unsigned char* at) const;
    // True when raw byte `b` maps to a character of the text, so that a place of the text may
    // hold it.
    bool maps_into_text(unsigned char b) const { return in_text_[b]; }
private:
    template <bool STOP>
    const unsigned char* look(const unsigned char* from, const unsigned char* to, unsigned char stop) const;
    std::uint64_t id_;
    std::string text_;                         // mapped through the fold
    unsigned char fold_[256];
    // The bytes that map to the text's first, middle and last character, when at most two do
    // each (else the search goes byte by byte).
    Marks marks_;
    bool in_text_[256] = {};
    bool holds_line_end_ = false;
};

// Where two bytes stand among the `n` bytes from `from` (n at most 128): bit i % 64 of word
// i / 64 of `first` (of `second`) is set when byte i is `a` (is `b`). Reads only those n bytes.
// For looking at a short stretch such as a line at once, rather than byte after byte.
struct BytePlaces {
    std::uint64_t first[2] = {0, 0}, second[2] = {0, 0};
};
BytePlaces byte_places(const unsigned char* from, std::size_t n, unsigned char a, unsigned char b);
