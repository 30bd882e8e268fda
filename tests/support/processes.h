// Other processes as a test sees them: whether one has gone, and an end signal by name as the
// parameter of the tests that send one.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <fstream>
#include <ostream>
#include <string>

namespace mrl::test {

// Gone, or ended and only waiting to be collected (state Z in /proc/<pid>/stat).
inline bool process_gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    std::size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// An end signal and its name (the name of the test case it makes).
struct Ending {
    int signal;
    const char* name;
};
inline void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

}  // namespace mrl::test
