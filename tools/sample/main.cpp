// marlet-sample: writes a synthetic nodelist that looks real, for demos, tests and benchmarks.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "lib/replace_file.h"
#include "writers/qm_files.h"
#include "writers/sample_nodelist.h"

namespace {

// Generates a nodelist in memory from a node count and a seed, then writes it to the one file
// named on the command line. main checks the numbers while it parses, and the size of the text
// before it touches the file. Wrong usage exits with 2, a list that is too large or cannot be
// written with 1.
const char* const usage_line = "usage: marlet-sample [--nodes N] [--seed S] OUTFILE\n";

int usage_error(const std::string& what) {
    std::fprintf(stderr, "marlet-sample: %s\n%s", what.c_str(), usage_line);
    return 2;
}

// Accepts digits only, because strtoull alone would also take leading blanks and signs and turn
// "-1" into the largest value. The largest 64-bit number, 18446744073709551615, has 20 digits,
// hence the length limit. On overflow it returns false although out has been written.
bool parse_number(std::string_view text, unsigned long long& out) {
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    out = std::strtoull(std::string(text).c_str(), nullptr, 10);
    return errno == 0;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long nodes = qmfiles::SAMPLE_DEFAULT_NODES, seed = 1;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n"
                        "Writes a made-up nodelist of N node lines (default %u, at most %u) to OUTFILE:\n"
                        "zones, regions, nets, hubs, Pvt, Hold and Down entries, names, places, phone\n"
                        "numbers, bauds and flags as in real nodelists, the dated header line with its\n"
                        "CRC, CR LF lines and a Ctrl-Z at the end. The same N and seed S (default 1)\n"
                        "always give the same file. Name it NODELIST.%u and index it with marlet-mkindex.\n",
                        usage_line, qmfiles::SAMPLE_DEFAULT_NODES, qmfiles::SAMPLE_MAX_NODES, qmfiles::SAMPLE_DAY);
            return 0;
        }
        if (arg == "--version") {
            std::puts("marlet-sample " MARLET_TOOLS_VERSION);
            return 0;
        }
        // rfind with position 0 tests for a prefix. "--nodesX" matches neither form and is
        // reported as unknown below.
        if (arg == "--nodes" || arg == "--seed" || arg.rfind("--nodes=", 0) == 0 || arg.rfind("--seed=", 0) == 0) {
            std::string_view name = arg.substr(0, arg.find('='));
            std::string_view value;
            if (name.size() < arg.size()) value = arg.substr(name.size() + 1);
            else if (i + 1 < argc) value = argv[++i];
            else return usage_error(std::string(name) + " needs a number");
            unsigned long long v = 0;
            if (!parse_number(value, v)) return usage_error(std::string(name) + " needs a number, not " + std::string(value));
            if (name == "--nodes") {
                // Only the node count has a range; any seed that parses is taken. The check also
                // bounds the value narrowed to unsigned further down.
                if (v < 1 || v > qmfiles::SAMPLE_MAX_NODES)
                    return usage_error("--nodes must be from 1 to " + std::to_string(qmfiles::SAMPLE_MAX_NODES));
                nodes = v;
            } else {
                seed = v;
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') return usage_error("unknown option " + std::string(arg));
        // out doubles as the sign that a name was seen, so an empty argument counts as none.
        if (!out.empty()) return usage_error("too many arguments");
        out = std::string(arg);
    }
    if (out.empty()) return usage_error("OUTFILE is needed");

    std::string text = qmfiles::sample_nodelist(static_cast<unsigned>(nodes), seed);
    // Tested before replace_file, so a refusal leaves an existing OUTFILE alone.
    if (text.size() > qmfiles::RAW_LIMIT) {
        std::fprintf(stderr, "marlet-sample: %zu bytes would be past 16 MiB; ask for fewer nodes\n", text.size());
        return 1;
    }
    std::string error;
    // Through a temporary: a full disk or a kill leaves an existing OUTFILE as it was.
    if (!tools::replace_file(out, text, error)) {
        std::fprintf(stderr, "marlet-sample: %s\n", error.c_str());
        return 1;
    }
    std::printf("marlet-sample: %s: %llu nodes, %zu bytes\n", out.c_str(), nodes, text.size());
    return 0;
}
