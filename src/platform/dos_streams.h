// Files opened by DOS name: a binary stream and a DOS text-mode stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text_finder.h"

class BinaryStream {
public:
    static std::unique_ptr<BinaryStream> open(std::string_view dos_name);  // null on failure
    ~BinaryStream();
    BinaryStream(const BinaryStream&) = delete;
    BinaryStream& operator=(const BinaryStream&) = delete;
    bool seek(std::uint64_t offset) {  // from the start of the file
        pos_ = offset;
        return true;
    }
    // Bytes read (short at the end). Reads that each begin where the last one ended (a scan of
    // the index, page after page) are served from large reads ahead; any other read goes to the
    // file itself and drops what was read ahead, so a page read out of sequence is always fresh.
    std::size_t read(void* buf, std::size_t count);
    // As read, but bytes served from the read-ahead are left where they are: returns where the
    // `got` bytes read stand, in the stream's own buffer (valid until its next call) or, for a
    // read that goes to the file itself, in `buf` (which must hold `count`). With `held`, also
    // the file's bytes that stand there from that place on: `got`, or more when read ahead.
    const unsigned char* read_in_place(unsigned char* buf, std::size_t count, std::size_t& got,
                                       std::size_t* held = nullptr) {
        // A scan's usual read, inline (it comes once a page): it follows on the last read and
        // all its bytes are read ahead. The same as read_any would do.
        if (pos_ == next_ && in_sequence_ > 0 && count < AHEAD && pos_ >= ahead_at_ &&
            pos_ - ahead_at_ + count <= ahead_len_) {
            in_sequence_ = 2;
            const auto from = static_cast<std::size_t>(pos_ - ahead_at_);
            got = count;
            if (held) *held = ahead_len_ - from;
            pos_ += count;
            next_ = pos_;
            return ahead_.get() + from;
        }
        return read_any(buf, count, got, held);
    }
    std::uint64_t size() const;                      // size of the open file
private:
    // What is read ahead of reads in sequence: some 120 index pages a system call, as large a
    // read as the file's bytes are read at full rate with, still well inside the cache.
    static constexpr std::size_t AHEAD = 128 * 1024;
    explicit BinaryStream(int fd) : fd_(fd) {}
    const unsigned char* read_any(unsigned char* buf, std::size_t count, std::size_t& got,
                                  std::size_t* held);
    std::size_t read_file(unsigned char* out, std::size_t count, std::uint64_t at);
    int fd_;
    std::uint64_t pos_ = 0;
    std::uint64_t next_ = ~std::uint64_t{0};  // where the last read ended
    int in_sequence_ = 0;                     // reads in a row that began where the last ended
    // Read ahead, from file offset ahead_at_; not zeroed, as only the bytes read are used.
    std::unique_ptr<unsigned char[]> ahead_;
    std::uint64_t ahead_at_ = 0;
    std::size_t ahead_len_ = 0;
};

// A DOS text stream: a CR right before an LF is dropped, a Ctrl-Z byte ends the file.
// Positions are byte offsets as stored. Buffered, so a whole-file scan runs at disk speed.
class TextStream {
public:
    static std::unique_ptr<TextStream> open(std::string_view dos_name);  // null on failure
    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    bool seek(std::uint64_t offset);
    // fgets: reads characters up to and including a newline, at most n - 1 of them, and adds
    // a NUL. Returns buf, or nullptr when no character could be read.
    char* gets(char* buf, int n);
    // Passes over whole lines that cannot hold the finder's text, without reading them: reading
    // goes on at the start of the line in which the buffered bytes first hold the text (or at
    // the read position itself, when that is in the line), else after the last line end
    // buffered, else where it stood. Since a line ends at its LF and gets() never carries a piece
    // over an LF, every piece gets() would have returned from the lines passed over is one that
    // does not hold the text (nothing after a Ctrl-Z is looked at). A text that could hold a line
    // end passes over nothing.
    void skip_lines_without(const TextFinder& finder);
    // A look at what gets() would return before it is read, for passing over lines whose bytes
    // hold the text but not where the reader wants it. `wanted` gets one piece, exactly as
    // gets(buf, 100) would return it from where it begins, less its line end: a whole line
    // (its CR LF or LF cut), or 99 characters of a longer one; the bytes may hold NULs (a
    // reader of C texts stops at the first). The finder's text begins nowhere in the piece
    // before offset `text_from`. False: the piece is not wanted and is passed over.
    struct PieceCheck {
        bool (*wanted)(const void* context, const char* piece, std::size_t length, std::size_t text_from);
        const void* context;
        // When 2 or more, `wanted` is known to be a test of one field: it wants a piece when
        // field `field` holds the text, the fields taken as a piece split at `separator` bytes
        // gives them (a run of them one separator, the keyword before the first one no field),
        // and a piece that begins with `comment` when it holds the text anywhere. The stream
        // may then judge plain pieces itself, many in one pass over the buffer, and ask
        // `wanted` only about the others.
        int field = 0;
        unsigned char separator = ',';
        unsigned char comment = ';';
    };
    // The same, and more: a piece that holds the text is also passed over when `check` does not
    // want it. Pieces it cannot be shown exactly (one holding a Ctrl-Z, one whose end lies past
    // the buffer) are left to be read, as are pieces it wants.
    void skip_lines_without(const TextFinder& finder, const PieceCheck& check);
    // The file offset of the next byte to be read.
    std::uint64_t tell() const { return buf_offset_ - (end_ - begin_); }
    std::uint64_t size() const;
    // The bytes skip_lines_without has looked through so far (for tests and the benchmark: the
    // work must grow with the bytes read, also where lines have no ends).
    std::uint64_t looked_through() const { return looked_through_; }
private:
    explicit TextStream(int fd);
    int fill();  // next raw byte, or -1 at the end; refills the buffer
    void skip(const TextFinder& finder, const PieceCheck* check);
    int fd_;
    std::vector<unsigned char> buf_;
    std::size_t begin_ = 0, end_ = 0;   // unread bytes in buf_
    std::uint64_t buf_offset_ = 0;      // file offset of buf_[end_]
    bool ended_ = false;                // Ctrl-Z seen
    // What the last look through the buffer found, so that the next one, a piece further on in
    // a long line, does not look through the same bytes again: for finder `seen_finder_` (0:
    // none) the text begins nowhere in [seen_from_, seen_stop_) and no Ctrl-Z stands there, and
    // reading went on after the last LF before seen_stop_. Dropped when the buffer changes.
    std::uint64_t seen_finder_ = 0;
    std::size_t seen_from_ = 0, seen_stop_ = 0;
    std::uint64_t looked_through_ = 0;
};
