// DOS services on POSIX. DOS names are case-blind and use backslashes and drive letters; files
// unpacked on Linux are often lower case, and a DOSBox drive is just a directory. So names are
// mapped component by component, falling back to a case-blind match only when the exact name is
// absent (the exact name always wins, and nothing is scanned when it exists).
#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool entry_exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The name in `dir` (a path ending in '/', or "" for the current directory) that matches
// `component` without regard to case; the component itself when nothing matches. When several
// names differ only in case, the smallest wins, so the choice does not hang on directory order.
// DOS ignores blanks at the end of a name (its names are blank-padded fields), so they are
// dropped unless a name with them really exists.
std::string match_component(const std::string& dir, std::string component) {
    if (component == "." || component == ".." || entry_exists(dir + component)) return component;
    while (component.size() > 1 && component.back() == ' ') component.pop_back();
    if (entry_exists(dir + component)) return component;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return component;
    std::string best;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (same_name_nocase(name, component) && (best.empty() || name < best)) best = name;
    }
    ::closedir(d);
    return best.empty() ? component : best;
}

std::string errno_text(int err) { return std::strerror(err); }

bool write_all(int fd, std::string_view bytes, int& err) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

pid_t wait_child(pid_t pid, int& status) {
    pid_t r;
    do r = ::waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    return r;
}

// DOS pattern matching for one part of a name (base or extension): '*' matches the rest of the
// part, '?' one character or nothing at the end of the part, anything else itself without
// regard to case.
bool match_part(std::string_view pat, std::string_view name) {
    std::size_t i = 0;
    for (char p : pat) {
        if (p == '*') return true;
        if (p == '?') {
            if (i < name.size()) ++i;
            continue;
        }
        if (i >= name.size() || lower(name[i]) != lower(p)) return false;
        ++i;
    }
    return i == name.size();
}

// The part after the last dot is the extension; a name without a dot has none, so "NODELIST.*"
// also finds a plain NODELIST, as DOS does.
bool dos_match(std::string_view pattern, std::string_view name) {
    auto split = [](std::string_view s) {
        std::size_t dot = s.rfind('.');
        if (dot == std::string_view::npos) return std::pair{s, std::string_view{}};
        return std::pair{s.substr(0, dot), s.substr(dot + 1)};
    };
    auto [pbase, pext] = split(pattern);
    auto [nbase, next] = split(name);
    return match_part(pbase, nbase) && match_part(pext, next);
}

constexpr std::size_t TEXT_BUFFER = 64 * 1024;
// The first read after a seek is small: a single line is the usual reason for a seek.
constexpr std::size_t FIRST_READ = 4 * 1024;

}  // namespace

// --- names ---

std::string dos_to_posix(std::string_view dos_name) {
    std::string name(dos_name);
    std::replace(name.begin(), name.end(), '\\', '/');

    std::string out;  // the mapped prefix, ending in '/' once it is a directory
    std::size_t pos = 0;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        char var[] = "MARLET_DRIVE_X";
        var[sizeof var - 2] = static_cast<char>(name[0] & ~0x20);
        std::string root = env_value(var);
        if (root.empty()) return "";
        out = root;
        if (out.back() != '/') out += '/';
        pos = 2;
        while (pos < name.size() && name[pos] == '/') ++pos;  // "C:\x" and "C:x" alike from the root
    } else if (!name.empty() && name[0] == '/') {
        out = "/";
        pos = 1;
    }

    while (pos < name.size()) {
        std::size_t slash = name.find('/', pos);
        std::string component = name.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!component.empty()) {
            out += match_component(out, component);
            if (slash != std::string::npos) out += '/';
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return out;
}

std::string searchpath(std::string_view name) {
    auto is_file = [](const std::string& path) {
        struct stat st;
        return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    };
    std::string here = dos_to_posix(name);
    if (is_file(here)) {
        if (here[0] == '/') return here;
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) return std::string(cwd) + "/" + here;
        return here;
    }
    std::string path = env_value("PATH");
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t colon = path.find(':', pos);
        std::string dir = path.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        if (!dir.empty()) {  // an empty entry is the current directory, searched already
            if (dir.back() != '/') dir += '/';
            std::string full = dos_to_posix(dir + std::string(name));
            if (is_file(full)) return full;
        }
        if (colon == std::string::npos) break;
        pos = colon + 1;
    }
    return "";
}

std::vector<std::string> find_files_matching(std::string_view dos_pattern) {
    std::string pattern(dos_pattern);
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    std::size_t cut = pattern.rfind('/');
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    std::string dir = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
    std::string last = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    while (!last.empty() && last.back() == ' ') last.pop_back();  // a blank-padded DOS name

    std::string posix_dir = dir.empty() ? "" : dos_to_posix(dir);
    std::vector<std::string> found;
    if (!dir.empty() && posix_dir.empty()) return found;  // unmapped drive
    if (!posix_dir.empty() && posix_dir.back() != '/') posix_dir += '/';

    DIR* d = ::opendir(posix_dir.empty() ? "." : posix_dir.c_str());
    if (!d) return found;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name.empty() || name[0] == '.') continue;  // hidden, and "." and ".."
        if (!dos_match(last, name)) continue;
        struct stat st;
        if (::stat((posix_dir + std::string(name)).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.emplace_back(name);
    }
    ::closedir(d);
    return found;
}

// --- streams ---

namespace {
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

std::size_t BinaryStream::read(void* buf, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buf);
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::pread(fd_, out + got, count - got, static_cast<off_t>(pos_));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        pos_ += static_cast<std::uint64_t>(n);
    }
    return got;
}

std::uint64_t BinaryStream::size() const { return fd_size(fd_); }

// --- finding text in bytes ---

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

TextStream::TextStream(int fd) : fd_(fd), buf_(TEXT_BUFFER) {}

std::unique_ptr<TextStream> TextStream::open(std::string_view dos_name) {
    int fd = open_for_reading(dos_name);
    if (fd < 0) return nullptr;
    return std::unique_ptr<TextStream>(new TextStream(fd));  // private constructor
}

TextStream::~TextStream() { ::close(fd_); }

bool TextStream::seek(std::uint64_t offset) {
    ended_ = false;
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
    const unsigned char* const from = buf_.data() + begin_;
    const unsigned char* const to = buf_.data() + end_;
    const unsigned char* stop = finder.find(from, to);
    if (stop == nullptr) stop = to;
    // The file ends at a Ctrl-Z for every reader: nothing after it counts. Looked for only up
    // to what was found, so a scan that stops on every line does not search the rest each time.
    if (const void* z = std::memchr(from, 0x1A, static_cast<std::size_t>(stop - from)))
        stop = static_cast<const unsigned char*>(z);
    // Reading goes on at the start of the line that holds `stop`, never before the read position.
    if (const void* lf = ::memrchr(from, '\n', static_cast<std::size_t>(stop - from)))
        begin_ = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) + 1 - buf_.data());
}

std::uint64_t TextStream::size() const { return fd_size(fd_); }

// --- environment and processes ---

std::string env_value(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string command_interpreter() {
    std::string c = env_value("COMSPEC");
    if (c.empty()) c = env_value("SHELL");
    return c;
}

int run_program_interactive(const std::string& program) {
    if (program.empty()) return -1;
    console().suspend();

    // Like system(): the child owns Ctrl-C and Ctrl-\ while it runs.
    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);

    // The child reports a failed exec through a close-on-exec pipe: no bytes means it started.
    int report[2];
    int result = -1;
    if (::pipe2(report, O_CLOEXEC) == 0) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            struct sigaction dfl {};
            dfl.sa_handler = SIG_DFL;
            sigemptyset(&dfl.sa_mask);
            for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTERM, SIGHUP, SIGWINCH})
                ::sigaction(sig, &dfl, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            ::execvp(program.c_str(), argv);
            int err = errno;
            ssize_t ignored = ::write(report[1], &err, sizeof err);
            (void)ignored;
            ::_exit(127);
        }
        ::close(report[1]);
        if (pid > 0) {
            int err = 0;
            ssize_t got;
            do got = ::read(report[0], &err, sizeof err);
            while (got < 0 && errno == EINTR);
            int status = 0;
            if (wait_child(pid, status) == pid && got == 0)
                result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        ::close(report[0]);
    }

    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    console().resume();
    return result;
}

// --- printer ---

namespace {

bool print_to_file(const std::string& path, std::string_view bytes, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot open " + path + ": " + errno_text(errno);
        return false;
    }
    int err = 0;
    bool ok = write_all(fd, bytes, err);
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) error = "cannot write to " + path + ": " + errno_text(err);
    return ok;
}

// The first line of what a failed command said on its standard error, kept short for the
// error box.
std::string first_line_of(int fd) {
    char buf[256];
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return "";
    std::string s(buf, static_cast<std::size_t>(n));
    s = s.substr(0, s.find('\n'));
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    if (s.size() > 50) s = s.substr(0, 47) + "...";
    return s;
}

bool print_to_command(const std::string& command, std::string_view bytes, std::string& error) {
    // The command's own messages (lp prints its request id) must not land on the screen: its
    // standard output goes nowhere, its standard error into a file kept for the error text.
    int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    FILE* errs = std::tmpfile();
    int in[2] = {-1, -1};
    if (devnull < 0 || !errs || ::pipe2(in, O_CLOEXEC) != 0) {
        error = "cannot run " + command + ": " + errno_text(errno);
        if (devnull >= 0) ::close(devnull);
        if (errs) std::fclose(errs);
        return false;
    }
    int errfd = ::fileno(errs);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(errfd, STDERR_FILENO);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGWINCH}) ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(devnull);
    if (pid < 0) {
        error = "cannot run " + command + ": " + errno_text(errno);
        ::close(in[1]);
        std::fclose(errs);
        return false;
    }

    // A command that stops reading early must not take the program down with SIGPIPE.
    struct sigaction ignore {}, old_pipe {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old_pipe);
    int err = 0;
    write_all(in[1], bytes, err);  // a short write shows in the command's exit status
    ::close(in[1]);
    ::sigaction(SIGPIPE, &old_pipe, nullptr);

    int status = 0;
    bool ok = false;
    if (wait_child(pid, status) != pid)
        error = "cannot wait for " + command + ": " + errno_text(errno);
    else if (WIFSIGNALED(status))
        error = command + " was killed by signal " + std::to_string(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
        error = command + " exited with status " + std::to_string(WEXITSTATUS(status));
    else
        ok = true;  // its own verdict, even when it chose not to read everything
    if (!ok) {
        std::string said = first_line_of(errfd);
        if (!said.empty()) error += " (" + said + ")";
    }
    std::fclose(errs);
    return ok;
}

}  // namespace

bool printer_send(std::string_view bytes, std::string& error) {
    const char* set = std::getenv("MARLET_PRINTER");
    std::string dest = (set && *set) ? set : "|lp";
    if (dest[0] == '|') {
        std::string command = dest.substr(1);
        command.erase(0, command.find_first_not_of(' '));
        if (command.empty()) {
            error = "MARLET_PRINTER names no command";
            return false;
        }
        return print_to_command(command, bytes, error);
    }
    return print_to_file(dest, bytes, error);
}
