// Looking for a text in raw bytes, optionally through a byte map such as a case fold.
#pragma once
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
    std::string_view text() const { return text_; }
    // True when a line end could be part of the text (so a line's bytes alone cannot show it).
    bool holds_line_end() const { return holds_line_end_; }
    // A number of its own, never that of another finder made before it in the process.
    std::uint64_t id() const { return id_; }
private:
    std::uint64_t id_;
    std::string text_;                         // mapped through the fold
    unsigned char fold_[256];
    // The bytes that map to the text's first and last character, when at most two do each
    // (else `vector_` is false and the search goes byte by byte).
    unsigned char first_[2] = {0, 0}, last_[2] = {0, 0};
    bool vector_ = false;
    bool holds_line_end_ = false;
};
