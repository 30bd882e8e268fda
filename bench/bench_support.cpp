/*
 * Gathers timings, reads whole files, counts matching lines and runs child processes for the
 * benchmark tables. Timings come from one steady clock as seconds; they are collected in Figures,
 * and a scale is applied only when text is made. File reading goes through one block reader, which
 * hands each block to its caller's function, so the timed loop and the loading of reference bytes
 * use the same read path. A file or process that cannot be opened or started ends the program
 * through fail.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace bench {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Sorts a copy, so the order of the runs in v stays as added. With four values it gives the mean
// of s[1] and s[2]; with none, 0.
double Figures::median() const {
    if (v.empty()) return 0;
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
}
double Figures::min() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double Figures::max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
// Quartiles are taken by index without interpolation: 15 runs give (s[11] - s[3]) / 2, and a
// single run gives 0.
double Figures::half_iqr() const {
    if (v.empty()) return 0;
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return (s[(3 * s.size()) / 4] - s[s.size() / 4]) / 2;
}

std::string Figures::text(double scale) const {
    char buf[96];
    // The scaled median alone sets the decimals for all three numbers: 0.01234 s at scale 1e3 is
    // 12.34, so two digits.
    const int digits = median() * scale >= 100 ? 1 : median() * scale >= 10 ? 2 : 3;
    std::snprintf(buf, sizeof buf, "%.*f [%.*f-%.*f]", digits, median() * scale, digits, min() * scale, digits,
                  max() * scale);
    return buf;
}

void fail(const std::string& what) {
    // Rows already printed come out before the message.
    std::fflush(stdout);
    std::fprintf(stderr, "marlet_bench: WRONG RESULT: %s\n", what.c_str());
    std::exit(3);
}

namespace {
constexpr std::size_t BLOCK = 128 * 1024;

template <typename Each>
std::uint64_t read_blocks(const std::string& path, Each&& each) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open " + path);
    // Kept between calls, so only the first call pays for the allocation. A nested call from
    // `each` would overwrite the block in use.
    static std::vector<char> buf(BLOCK);
    std::uint64_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), BLOCK);
        if (n <= 0) break;
        each(buf.data(), static_cast<std::size_t>(n));
        total += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    return total;
}

}  // namespace

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upper(std::string s) {
    for (char& c : s) c = upper(c);
    return s;
}

std::uint64_t read_loop(const std::string& path) {
    // Touches one byte a block; p[n - 1] is valid because a block is passed on only when n is
    // above 0.
    volatile char sink = 0;
    return read_blocks(path, [&](const char* p, std::size_t n) { sink = static_cast<char>(sink + p[n - 1]); });
}

ReadFigures read_both(const std::string& index, const std::string& nodelist, int runs) {
    ReadFigures f;
    for (int i = 0; i < runs; ++i) {
        double t0 = now();
        read_loop(index);
        f.index.add(now() - t0);
        t0 = now();
        read_loop(nodelist);
        f.nodelist.add(now() - t0);
    }
    return f;
}

std::string file_bytes(const std::string& path) {
    std::string s;
    read_blocks(path, [&](const char* p, std::size_t n) { s.append(p, n); });
    return s;
}

long lines_holding(const std::string& bytes, const std::string& pattern, bool fold_case) {
    if (pattern.empty()) return 0;
    std::string folded_pattern = pattern;
    // Points at the caller's bytes unless folding is asked for, which saves copying a large file.
    const std::string* hay = &bytes;
    std::string folded;
    if (fold_case) {
        for (char& c : folded_pattern) c = upper(c);
        folded = bytes;
        for (char& c : folded) c = upper(c);
        hay = &folded;
    }
    long count = 0;
    const char* p = hay->data();
    const char* const end = p + hay->size();
    while (p < end) {
        const void* at = ::memmem(p, static_cast<std::size_t>(end - p), folded_pattern.data(), folded_pattern.size());
        if (!at) break;
        ++count;
        const char* hit = static_cast<const char*>(at);
        // Resuming after the line end counts a line once however many hits it has: "ab ab\nab\n"
        // with "ab" gives 2.
        const void* lf = std::memchr(hit, '\n', static_cast<std::size_t>(end - hit));
        if (!lf) break;
        // A pattern holding no LF: a line may also begin with it.
        p = static_cast<const char*>(lf) + 1;
    }
    return count;
}

// argv must hold at least the program name, which is looked up through PATH. Standard error stays
// the caller's.
Run run_process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
    Run r;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    for (const auto& e : extra_env) env_strings.push_back(e);
    // Pointers are taken only once env_strings is complete, since its growth could move the
    // strings.
    std::vector<char*> env;
    for (auto& e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy made on descriptor 1
    // lacks the flag and survives.
    if (::pipe2(out, O_CLOEXEC) != 0) fail("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    const double t0 = now();
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        fail("cannot run " + argv[0]);
    }
    char buf[4096];
    // Drained before waiting: a child blocked on a full pipe would never exit. End of file comes
    // only because the parent's own write end is already closed.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    struct rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    r.wall = now() - t0;
    r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    // A child ended by a signal has no exit code and gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

double process_cpu(int pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", pid);
    std::FILE* f = std::fopen(path, "r");
    if (!f) fail(std::string("cannot read ") + path);
    // The first number in schedstat is time spent on the CPU, in nanoseconds.
    unsigned long long ns = 0;
    if (std::fscanf(f, "%llu", &ns) != 1) ns = 0;
    std::fclose(f);
    return static_cast<double>(ns) / 1e9;
}

std::uint64_t file_size(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace bench
