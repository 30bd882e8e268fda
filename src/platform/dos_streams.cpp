// The binary and the DOS text-mode streams over a file opened by its DOS name.
#include "platform/dos_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_names.h"

namespace {

constexpr std::size_t TEXT_BUFFER = 64 * 1024;
// What a binary stream reads ahead of reads in sequence: some 120 index pages a system call, as
// large a read as the file's bytes are read at full rate with, still well inside the cache.
constexpr std::size_t BINARY_AHEAD = 128 * 1024;
// The first read after a seek is small: a single line is the usual reason for a seek.
constexpr std::size_t FIRST_READ = 4 * 1024;

// Opens a DOS name read-only; -1 when it cannot be opened or is no ordinary file. Opened
// without waiting, so that a FIFO (which would wait for a writer, deaf to every signal the
// console handles) or a device is refused like a directory rather than hanging the start.
int open_for_reading(std::string_view dos_name) {
    std::string path = dos_to_posix(dos_name);
    if (path.empty()) return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::uint64_t fd_size(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}
}  // namespace

std::unique_ptr<BinaryStream> BinaryStream::open(std::string_view dos_name) {
    int fd = open_for_reading(dos_name);
    if (fd < 0) return nullptr;
    return std::unique_ptr<BinaryStream>(new BinaryStream(fd));  // private constructor
}

BinaryStream::~BinaryStream() { ::close(fd_); }

bool BinaryStream::seek(std::uint64_t offset) {
    pos_ = offset;
    return true;
}

std::size_t BinaryStream::read_file(unsigned char* out, std::size_t count, std::uint64_t at) {
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::pread(fd_, out + got, count - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::size_t BinaryStream::read(void* buf, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buf);
    std::size_t got = 0;
    const unsigned char* at = read_in_place(out, count, got);
    if (at != out && got > 0) std::memcpy(out, at, got);
    return got;
}

const unsigned char* BinaryStream::read_in_place(unsigned char* buf, std::size_t count,
                                                 std::size_t& got, std::size_t* held) {
    // Counted up to 2 only: that is all the choice below asks, and a long scan cannot overflow it.
    in_sequence_ = pos_ == next_ ? std::min(in_sequence_ + 1, 2) : 0;
    const bool inside = pos_ >= ahead_at_ && pos_ - ahead_at_ + count <= ahead_len_;
    const unsigned char* at;
    std::size_t there;
    if (in_sequence_ > 0 && count < BINARY_AHEAD && inside) {
        at = ahead_.get() + (pos_ - ahead_at_);
        got = count;
        there = ahead_len_ - static_cast<std::size_t>(pos_ - ahead_at_);
    } else if (in_sequence_ == 2 && count < BINARY_AHEAD) {
        // The third read in a row to follow on the last: a scan. Read well ahead of it.
        if (!ahead_) ahead_.reset(new unsigned char[BINARY_AHEAD]);
        ahead_at_ = pos_;
        ahead_len_ = read_file(ahead_.get(), BINARY_AHEAD, pos_);
        got = std::min(count, ahead_len_);
        at = ahead_.get();
        there = ahead_len_;
    } else {
        ahead_len_ = 0;  // out of sequence or too large: from the file, nothing kept that could be stale
        got = read_file(buf, count, pos_);
        at = buf;
        there = got;
    }
    if (held) *held = there;
    pos_ += got;
    next_ = pos_;
    return at;
}

std::uint64_t BinaryStream::size() const { return fd_size(fd_); }

TextStream::TextStream(int fd) : fd_(fd), buf_(TEXT_BUFFER) {}

std::unique_ptr<TextStream> TextStream::open(std::string_view dos_name) {
    int fd = open_for_reading(dos_name);
    if (fd < 0) return nullptr;
    return std::unique_ptr<TextStream>(new TextStream(fd));  // private constructor
}

TextStream::~TextStream() { ::close(fd_); }

bool TextStream::seek(std::uint64_t offset) {
    ended_ = false;
    seen_finder_ = 0;
    std::uint64_t start = buf_offset_ - end_;  // file offset of buf_[0]
    if (end_ > 0 && offset >= start && offset <= buf_offset_) {
        begin_ = static_cast<std::size_t>(offset - start);
        return true;
    }
    begin_ = end_ = 0;
    buf_offset_ = offset;
    return true;
}

int TextStream::fill() {
    if (begin_ < end_) return buf_[begin_++];
    std::size_t want = end_ == 0 ? FIRST_READ : buf_.size();
    ssize_t n;
    do n = ::pread(fd_, buf_.data(), want, static_cast<off_t>(buf_offset_));
    while (n < 0 && errno == EINTR);
    if (n <= 0) return -1;
    seen_finder_ = 0;
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
    buf_offset_ += static_cast<std::uint64_t>(n);
    return buf_[begin_++];
}

char* TextStream::gets(char* buf, int n) {
    if (n <= 0) return nullptr;
    const std::size_t limit = static_cast<std::size_t>(n - 1);
    std::size_t count = 0;
    while (count < limit && !ended_) {
        if (begin_ == end_) {
            int c = fill();  // refills the buffer; the byte is looked at again below
            if (c < 0) break;
            --begin_;
        }
        // Copy the run of plain bytes in one go: up to a line end, a CR, a Ctrl-Z or the room
        // left. A whole-file scan then costs a few memchr passes a line, not a call a byte.
        const unsigned char* p = buf_.data() + begin_;
        std::size_t span = std::min(end_ - begin_, limit - count);
        if (const void* nl = std::memchr(p, '\n', span)) span = static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - p);
        if (const void* cr = std::memchr(p, '\r', span)) span = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - p);
        if (const void* z = std::memchr(p, 0x1A, span)) span = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - p);
        std::memcpy(buf + count, p, span);
        count += span;
        begin_ += span;
        if (count >= limit || begin_ == end_) continue;
        unsigned char c = buf_[begin_++];
        if (c == 0x1A) {
            ended_ = true;
            break;
        }
        if (c == '\r') {
            int next = fill();
            if (next == '\n')
                c = '\n';  // CR LF reads as a single line end
            else if (next >= 0)
                --begin_;   // a lone CR stays; the byte after it is read next
        }
        buf[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (count == 0 && n > 1) return nullptr;
    buf[count] = '\0';
    return buf;
}

void TextStream::skip_lines_without(const TextFinder& finder) {
    if (ended_ || begin_ >= end_ || finder.text().empty() || finder.holds_line_end()) return;
    // Still inside what the last look found free of the text: reading already went on after
    // its last line end, and the stop is where it was. Without this, a long line (data without
    // line ends) would be looked through again for every piece read from it.
    if (seen_finder_ == finder.id() && begin_ >= seen_from_ && begin_ <= seen_stop_) return;
    const unsigned char* const from = buf_.data() + begin_;
    const unsigned char* const to = buf_.data() + end_;
    const unsigned char* stop = finder.find(from, to);
    looked_through_ += static_cast<std::uint64_t>(stop ? stop - from + static_cast<std::ptrdiff_t>(finder.text().size()) : to - from);
    if (stop == nullptr) stop = to;
    // The file ends at a Ctrl-Z for every reader: nothing after it counts. Looked for only up
    // to what was found, so a scan that stops on every line does not search the rest each time.
    if (const void* z = std::memchr(from, 0x1A, static_cast<std::size_t>(stop - from)))
        stop = static_cast<const unsigned char*>(z);
    // Reading goes on at the start of the line that holds `stop`, never before the read position.
    if (const void* lf = ::memrchr(from, '\n', static_cast<std::size_t>(stop - from)))
        begin_ = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) + 1 - buf_.data());
    seen_finder_ = finder.id();
    seen_from_ = begin_;
    seen_stop_ = static_cast<std::size_t>(stop - buf_.data());
}

std::uint64_t TextStream::size() const { return fd_size(fd_); }

