// What both benchmark tables share: figures over many runs, the read loop that sets the
// physical limit, the reference's work in-process, processes timed with their own CPU, and the
// one way a wrong result ends the benchmark.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Seconds on the steady clock.
double now();

// Many runs of one figure: the median and the spread.
struct Figures {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double median() const;
    double min() const;
    double max() const;
    // Half the interquartile range: a spread that one stray run does not widen.
    double half_iqr() const;
    // "1.234 [1.100-1.500]" in the unit given (scale: 1e3 ms, 1e6 us).
    std::string text(double scale) const;
};

// Ends the benchmark: a figure beside a wrong result would be worthless.
[[noreturn]] void fail(const std::string& what);

// The whole file read with read() into one 128 KiB buffer, as fast as the system gives bytes.
// Returns the bytes read (the file's size).
std::uint64_t read_loop(const std::string& path);

// Both files of a set read with the loop, in turn, `runs` times: the read rate of this run.
struct ReadFigures {
    Figures index, nodelist;
};
ReadFigures read_both(const std::string& index, const std::string& nodelist, int runs);

// The file's bytes (read with the loop above), for the references that search them.
std::string file_bytes(const std::string& path);

// ASCII letters upper-cased and no other byte, as grep -i folds them in the C locale: the
// references' own fold, apart from the program's.
char upper(char c);
std::string upper(std::string s);

// What grep -c -a -F counts, done here: the LF-separated lines of `bytes` that hold `pattern`
// (with `fold_case`, ASCII letters compared without regard to case, as grep -i in the C locale).
long lines_holding(const std::string& bytes, const std::string& pattern, bool fold_case);

// A process run to its end, its standard output kept: wall time from spawn to reaped, and its
// own CPU time (user + system, from wait4).
struct Run {
    int status = -1;
    double wall = 0, cpu = 0;
    std::string out;
};
Run run_process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});

// The CPU time a live process has used so far (its scheduler statistics), in seconds.
double process_cpu(int pid);

// The size of a file; 0 when it cannot be read.
std::uint64_t file_size(const std::string& path);

}  // namespace bench
