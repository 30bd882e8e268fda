// The binary and the DOS text-mode streams over a file opened by its DOS name.
#include "platform/dos_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_names.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t TEXT_BUFFER = 64 * 1024;
// The first read after a seek is small: a single line is the usual reason for a seek.
constexpr std::size_t FIRST_READ = 4 * 1024;
// The characters of a piece gets(buf, 100) returns: the size a piece check is made for.
constexpr std::ptrdiff_t PIECE = 99;
// The blocks without the text after which a pass over pieces leaves the rest to the finder.
constexpr int QUIET_BLOCKS = 8;

// Bits 0 to k - 1.
std::uint64_t low_bits(std::size_t k) { return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1; }

// The first place in [from, limit) whose bit is set in the 128 bits w0 (0-63) and w1 (64-127);
// `limit` when there is none.
std::size_t first_place(std::uint64_t w0, std::uint64_t w1, std::size_t from, std::size_t limit) {
    w0 &= ~low_bits(from);
    w1 &= from > 64 ? ~low_bits(from - 64) : ~std::uint64_t{0};
    const std::size_t at = w0 ? static_cast<std::size_t>(__builtin_ctzll(w0))
                         : w1 ? 64 + static_cast<std::size_t>(__builtin_ctzll(w1))
                              : limit;
    return at < limit ? at : limit;
}

#if defined(__x86_64__)
// The pass of a field check over pieces: from `at` (where gets() would begin) through 64-byte
// blocks, each looked at once for line ends, separators, the places where the text may begin
// (its first, middle and last characters there) and the Ctrl-Z that ends the file. Only a
// block that holds such a place needs more: the piece around it is found from the line ends of
// this block and the two before it (a piece is at most 99 bytes, and every piece of a line but
// its last is 99 bytes from where the line begins; a CR, alone or before the LF, is no byte
// the text may hold), and the field from the separators between. Returns where gets() would
// begin the first piece the pass cannot pass over: one the check may want (its field holds the
// text, found exactly as the check finds it, or it is a comment that holds it), the one with
// the Ctrl-Z, or the one holding the first byte after the blocks looked at. Every piece before
// it is one the check does not want. A NUL ends a piece's C text, so the text after it is in
// no field: the pass, which reads on, may want such a piece where the check does not, never
// the other way round.
__attribute__((target("avx512f,avx512bw"))) const unsigned char* pass_pieces(const TextFinder& finder,
                                                                              const TextStream::PieceCheck& check,
                                                                              const unsigned char* const at,
                                                                              const unsigned char* const to) {
    const TextFinder::Marks& marks = finder.marks();
    const std::size_t m = finder.text().size();
    const auto n = static_cast<unsigned>(check.field);
#define SET(c) _mm512_set1_epi8(static_cast<char>(c))
    const __m512i lf = SET('\n'), sep = SET(check.separator), ctrl_z = SET(0x1A);
    const __m512i f0 = SET(marks.first[0]), f1 = SET(marks.first[1]), m0 = SET(marks.middle[0]);
    const __m512i m1 = SET(marks.middle[1]), l0 = SET(marks.last[0]), l1 = SET(marks.last[1]);
#undef SET
    const unsigned char* p = at;
    // The line ends and separators of the blocks at p, p - 64 and p - 128 (none before `at`).
    std::uint64_t ends0 = 0, ends1 = 0, ends2 = 0, seps0 = 0, seps1 = 0, seps2 = 0;
    // The piece that holds byte p + i (i from 0 to 63): the line holding it begins after the
    // last LF before it, in the three blocks or further back (a long line), or at `at`.
    auto piece_of = [&](std::size_t i) {
        const unsigned char* line;
        if (const std::uint64_t w0 = ends0 & low_bits(i))
            line = p + 64 - __builtin_clzll(w0);
        else if (ends1)
            line = p - __builtin_clzll(ends1);
        else if (ends2)
            line = p - 64 - __builtin_clzll(ends2);
        else if (const void* l = p - at > 128 ? ::memrchr(at, '\n', static_cast<std::size_t>(p - 128 - at)) : nullptr)
            line = static_cast<const unsigned char*>(l) + 1;
        else
            line = at;
        return line + (p + i - line) / PIECE * PIECE;
    };
    int quiet = 0;  // blocks in a row without a place or a stop
    for (; to - p >= static_cast<std::ptrdiff_t>(64 + m); p += 64) {
        const __m512i x = _mm512_loadu_si512(p);
        const __m512i y = _mm512_loadu_si512(p + m - 1);
        const __m512i z = _mm512_loadu_si512(p + marks.middle_at);
        ends2 = ends1;
        ends1 = ends0;
        seps2 = seps1;
        seps1 = seps0;
        ends0 = _mm512_cmpeq_epi8_mask(x, lf);
        seps0 = _mm512_cmpeq_epi8_mask(x, sep);
        const std::uint64_t places = (_mm512_cmpeq_epi8_mask(x, f0) | _mm512_cmpeq_epi8_mask(x, f1)) &
                                     (_mm512_cmpeq_epi8_mask(y, l0) | _mm512_cmpeq_epi8_mask(y, l1)) &
                                     (_mm512_cmpeq_epi8_mask(z, m0) | _mm512_cmpeq_epi8_mask(z, m1));
        const std::uint64_t stops = _mm512_cmpeq_epi8_mask(x, ctrl_z);
        if ((places | stops) == 0) {
            // A stretch without the text: the finder alone passes over such bytes faster.
            if (++quiet < QUIET_BLOCKS) continue;
            p += 64;
            break;
        }
        quiet = 0;
        // Field starts: a byte that is no separator right after one.
        const std::uint64_t s0 = ~seps0 & ((seps0 << 1) | (seps1 >> 63));
        const std::uint64_t s1 = ~seps1 & ((seps1 << 1) | (seps2 >> 63));
        const std::uint64_t s2 = ~seps2 & (seps2 << 1);
        const std::size_t first_stop = stops ? static_cast<std::size_t>(__builtin_ctzll(stops)) : 64;
        for (std::uint64_t in = places & low_bits(first_stop); in != 0; in &= in - 1) {
            const auto c = static_cast<std::size_t>(__builtin_ctzll(in));
            const unsigned char* const piece = piece_of(c);
            if (p + c + m > piece + PIECE) continue;
            if (*piece == check.comment) {  // wanted wherever it holds the text
                if (finder.at(p + c)) return piece;
                continue;
            }
            // The field starts in (piece, c]: the piece's first byte is its keyword's. A piece
            // is at most 99 bytes, so it begins in this block or one of the two before it.
            const std::ptrdiff_t from = piece + 1 - p;  // -97 .. c
            auto from_in = [](std::ptrdiff_t f) { return f <= 0 ? ~std::uint64_t{0} : f >= 64 ? 0 : ~low_bits(static_cast<std::size_t>(f)); };
            const auto field = static_cast<unsigned>(__builtin_popcountll(s0 & low_bits(c + 1) & from_in(from)) +
                                                     __builtin_popcountll(s1 & from_in(from + 64)) +
                                                     __builtin_popcountll(s2 & from_in(from + 128)));
            if (field == n && finder.at(p + c)) return piece;
        }
        if (stops) return piece_of(first_stop);
    }
    if (p == at) return at;
    ends2 = ends1;
    ends1 = ends0;
    return piece_of(0);
}
#endif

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

const unsigned char* BinaryStream::read_any(unsigned char* buf, std::size_t count,
                                            std::size_t& got, std::size_t* held) {
    // Counted up to 2 only: that is all the choice below asks, and a long scan cannot overflow it.
    in_sequence_ = pos_ == next_ ? std::min(in_sequence_ + 1, 2) : 0;
    const bool inside = pos_ >= ahead_at_ && pos_ - ahead_at_ + count <= ahead_len_;
    const unsigned char* at;
    std::size_t there;
    if (in_sequence_ > 0 && count < AHEAD && inside) {
        at = ahead_.get() + (pos_ - ahead_at_);
        got = count;
        there = ahead_len_ - static_cast<std::size_t>(pos_ - ahead_at_);
    } else if (in_sequence_ == 2 && count < AHEAD) {
        // The third read in a row to follow on the last: a scan. Read well ahead of it.
        if (!ahead_) ahead_.reset(new unsigned char[AHEAD]);
        ahead_at_ = pos_;
        ahead_len_ = read_file(ahead_.get(), AHEAD, pos_);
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

namespace {
// True when pass_pieces may judge the check's pieces: the check is one of a field, the processor
// has 64-byte blocks, and no place of the text may hold a separator or a control byte (so the
// text found is inside one field of one piece).
bool field_pass_fits(const TextFinder& finder, const TextStream::PieceCheck& check) {
    if (check.field < 2 || TextFinder::blocks() < 64 || !finder.marks().usable) return false;
    if (finder.maps_into_text(check.separator)) return false;
    for (int b = 0; b < 0x20; ++b)
        if (finder.maps_into_text(static_cast<unsigned char>(b))) return false;
    return true;
}
}  // namespace

void TextStream::skip_lines_without(const TextFinder& finder) { skip(finder, nullptr); }

void TextStream::skip_lines_without(const TextFinder& finder, const PieceCheck& check) { skip(finder, &check); }

void TextStream::skip(const TextFinder& finder, const PieceCheck* check) {
    if (ended_ || begin_ >= end_ || finder.text().empty() || finder.holds_line_end()) return;
    // Still inside what the last look found free of the text: reading already went on after
    // its last line end, and the stop is where it was. Without this, a long line (data without
    // line ends) would be looked through again for every piece read from it.
    if (seen_finder_ == finder.id() && begin_ >= seen_from_ && begin_ <= seen_stop_) return;
    const unsigned char* const base = buf_.data();
    const unsigned char* const to = base + end_;
    const std::size_t m = finder.text().size();
    // `at`: where gets() would begin (a line's start, or the read position); the text and the
    // Ctrl-Z that ends the file for every reader are looked for from there. The look ends at the
    // first of the two (nothing after a Ctrl-Z counts), or at the end of the buffer.
    const unsigned char* at = base + begin_;
    const unsigned char* stop;
    const unsigned char* read_from = nullptr;  // set when a piece is to be read
    // Where the check passes over pieces, the text is likely near: the next are looked at in
    // blocks, until they show a stretch without it.
    const bool in_blocks = check != nullptr && field_pass_fits(finder, *check);
    bool near_text = false;
    for (;;) {
#if defined(__x86_64__)
        if (in_blocks && near_text) {
            const unsigned char* const left = pass_pieces(finder, *check, at, to);
            looked_through_ += static_cast<std::uint64_t>(left - at);
            at = left;
            near_text = false;
        }
#endif
        stop = finder.find_or_stop(at, to, 0x1A);
        looked_through_ += static_cast<std::uint64_t>(stop ? stop - at + static_cast<std::ptrdiff_t>(m) : to - at);
        if (stop == nullptr) stop = to;
        if (stop == to || *stop == 0x1A || check == nullptr) break;
        // The piece gets() would return that holds `stop`. The line holding it begins after the
        // last LF before it; every piece of the line before that one is 99 plain bytes, for
        // the line has no line end before `stop`. Where the text stands near `at` (as when it
        // stands in every line), one look at up to 128 bytes from there shows both the last LF
        // before `stop` and the first line end after it.
        const auto k = static_cast<std::size_t>(stop - at);
        const bool near = k < 128;
        const BytePlaces around =
            near ? byte_places(at, std::min<std::size_t>(static_cast<std::size_t>(to - at), 128), '\n', 0x1A) : BytePlaces{};
        const unsigned char* line = at;
        if (near) {
            if (const std::uint64_t w = k > 64 ? around.first[1] & low_bits(k - 64) : 0)
                line = at + 128 - __builtin_clzll(w);
            else if (const std::uint64_t v = around.first[0] & low_bits(k))
                line = at + 64 - __builtin_clzll(v);
        } else if (const void* lf = ::memrchr(at, '\n', k)) {
            line = static_cast<const unsigned char*>(lf) + 1;
        }
        const unsigned char* const piece = line + (stop - line) / PIECE * PIECE;
        // Its end: the line end if it comes within 99 characters (a CR right before the LF
        // not counted), else the 99th byte. The byte after those is needed to tell which.
        const unsigned char* const look_to = std::min(to, piece + PIECE + 1);
        const unsigned char* first_end;  // the first LF or Ctrl-Z from `stop`, else `look_to`
        if (near && look_to - at <= 128) {
            first_end = at + first_place(around.first[0] | around.second[0], around.first[1] | around.second[1], k,
                                         static_cast<std::size_t>(look_to - at));
        } else {
            const auto n = static_cast<std::size_t>(look_to - stop);  // at most 100
            const BytePlaces after = byte_places(stop, n, '\n', 0x1A);
            first_end = stop + first_place(after.first[0] | after.second[0], after.first[1] | after.second[1], 0, n);
        }
        const bool ctrl_z = first_end < look_to && *first_end == 0x1A;
        const unsigned char* const lf = first_end < look_to && !ctrl_z ? first_end : nullptr;
        const unsigned char* content_end;
        const unsigned char* next;
        const bool cr_lf = lf && lf > piece && lf[-1] == '\r';
        if (lf && lf - piece - (cr_lf ? 1 : 0) < PIECE) {
            content_end = cr_lf ? lf - 1 : lf;  // the whole line, or the rest of it
            next = lf + 1;
        } else if (!ctrl_z && look_to == piece + PIECE + 1) {
            content_end = next = piece + PIECE;  // a piece of a longer line
        } else {
            read_from = piece;  // a Ctrl-Z before its end, or its end not buffered: as it stands
            break;
        }
        // The text can only stand in the piece at `stop` or later, and must fit in it.
        if (content_end - stop >= static_cast<std::ptrdiff_t>(m) &&
            check->wanted(check->context, reinterpret_cast<const char*>(piece), static_cast<std::size_t>(content_end - piece),
                          static_cast<std::size_t>(stop - piece))) {
            read_from = piece;
            break;
        }
        at = next;
        near_text = true;
    }
    if (read_from) {
        begin_ = static_cast<std::size_t>(read_from - base);
    } else if (const void* lf = ::memrchr(at, '\n', static_cast<std::size_t>(stop - at))) {
        // Reading goes on at the start of the line that holds `stop`, never before `at`.
        begin_ = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) + 1 - base);
    } else {
        begin_ = static_cast<std::size_t>(at - base);
    }
    seen_finder_ = finder.id();
    seen_from_ = begin_;
    seen_stop_ = static_cast<std::size_t>(stop - base);
}

std::uint64_t TextStream::size() const { return fd_size(fd_); }

