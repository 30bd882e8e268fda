// One browsable set as the benchmark sees it: its files, the queries picked from it and the
// results they must give, found apart from the program's own code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Query {
    std::string typed;        // what is typed at the prompt
    std::string grep_pattern; // the bytes grep -c -a -F looks for in the file the search reads
    bool grep_fold = false;   // grep -i
    long hits = 0;            // what the search must find (stored for F3/F7, listed for F5/F6)
};

struct SetUnderTest {
    std::string dir, label, nodelist, index;
    std::uint64_t nodelist_bytes = 0, index_bytes = 0;
    Query f7, f3, f6, f5, f6_common, f5_common;
    std::string first_row;  // the list's first row at start
    // The 16 rows the list shows after one PgDn from the top, as text.
    std::vector<std::string> rows_after_pgdn;
};

// The end-to-end table: the real program in tmux. Returns 0, or ends the benchmark on a wrong
// result.
int terminal_table(const SetUnderTest& set, const std::string& terminal_dir, const std::string& marlet,
                   const std::string& min_screen, int runs);

}  // namespace bench
