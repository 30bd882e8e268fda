// marlet-mkindex: makes a complete set for marlet from a raw nodelist, for systems without the
// mail front-end that would normally build the index.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "writers/qm_files.h"

namespace {

// Turns the command line into a qmfiles::SetOptions, hands it to qmfiles::build_set and reports
// what came back. main collects options and the two positional arguments in one pass, and starts
// the build only when both are there. The exit status is 2 for a wrong command line, 1 when the
// build fails and 0 otherwise. Errors, warnings and removals go to stderr, so that stdout carries
// just the summary line, or the text of --help or --version.
const char* const usage_line =
    "usage: marlet-mkindex [--private FILE] [--points FILE] [--added FILE] [--force] [--strict] NODELIST OUTDIR\n";

// Printed right after usage_line, hence the blank first line and no usage in it. The names, limits
// and baud rates are plain text not tied to any constant, so a change to them elsewhere has to be
// carried over here by hand.
const char* const help_text =
    "\n"
    "Writes into OUTDIR (created when absent) everything marlet reads:\n"
    "  NODELIST.nnn   the raw nodelist, byte for byte (nnn: its extension when that is a\n"
    "                 number from 1 to 999, else 001)\n"
    "  USERLIST.QMX   the sysop-name index, in name order\n"
    "  NODELIST.QMX   a marker file marlet needs to find\n"
    "  QM.SYS         the configuration: default colours, the clock on, OUTDIR as the\n"
    "                 nodelist directory\n"
    "  QMNET.PVT      with --private FILE: a private net list, copied as it is\n"
    "  QMPOINT.PVT    with --points FILE: a point list, copied as it is\n"
    "  NODELIST.QMA   with --added FILE: added nodes, from the text form below\n"
    "Put OUTDIR first on PATH (marlet finds QM.SYS along the PATH) and start marlet.\n"
    "\n"
    "Nodelist, private and point lists are nodelist-format lines:\n"
    "  keyword,number,system,place,sysop,phone,baud,flags...\n"
    "with the keywords Zone, Region, Host, Hub, Pvt, Hold, Down, Point or none; ';' starts\n"
    "a comment. A point list may also use \"Boss,zone:net/node\" lines, each followed by the\n"
    "points of that node. Lines before any Zone line belong to the nodelist's first zone.\n"
    "\n"
    "Added nodes: one node a line,\n"
    "  zone:net/node[.point],system,place,sysop,phone,baud\n"
    "for example\n"
    "  2:250/999,My_Test_BBS,London_UK,Jane_Doe,44-20-555-0100,9600\n"
    "baud one of 30 110 300 1200 1275 2400 9600 19200 38400 56800 115200; at most 30\n"
    "characters of system name, 40 of place, 36 of sysop name, 40 of phone; ';' starts a\n"
    "comment. Underscores stand for blanks, as in the nodelist.\n"
    "\n"
    "NODELIST, --private and --points may also be archives holding the list (ZIP, LHA/LZH,\n"
    "RAR, 7z, tar, or a list compressed with gzip, bzip2 or xz; ARC, ARJ and imploded ZIP\n"
    "through nomarch, arj, unzip, 7z or unar on PATH),\n"
    "told by their first bytes. The member is the only file, or the one named NODELIST.nnn,\n"
    "NODEDIFF.nnn, Z?DAILY.nnn or like the archive; its nnn comes from its own name or the\n"
    "list's header. A list whose header states another CRC than it has is warned about.\n"
    "\n"
    "Malformed lines are skipped and counted. A nodelist past 16 MiB cannot be indexed;\n"
    "private and point lists past 256 MiB, added nodes past 16 MiB and lists whose lines end\n"
    "in CR alone are refused too. A failure or a kill leaves the old set as it was.\n"
    "Files in OUTDIR that an earlier run did not write are left alone unless --force is\n"
    "given; another NODELIST.nnn there must be removed first.\n"
    "\n"
    "  --force     overwrite files of the set that this program did not write\n"
    "  --strict    refuse a list whose CRC is not the one its header states\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

// Returns the exit status for main to pass on, so a caller can report and leave in one statement.
// The text is used only during the call, which lets callers pass c_str() of a temporary string.
int usage_error(const char* what) {
    std::fprintf(stderr, "marlet-mkindex: %s\n%s", what, usage_line);
    return 2;
}

// Builds the line without a newline. With 1250 nodes, of them 1200 raw, 40 private and 10 points,
// on 30 pages and nothing skipped, it reads "1250 nodes indexed (1200 nodelist, 40 private, 10
// points) in 30 pages; 0 malformed lines skipped" after the program name and directory.
std::string summary_line(const qmfiles::SetSummary& s, const std::string& out_dir) {
    std::string line = "marlet-mkindex: " + out_dir + ": " + std::to_string(s.nodes) + (s.nodes == 1 ? " node" : " nodes") + " indexed";
    // The breakdown appears only when the total differs from the raw nodelist's own count; a
    // source that gave no nodes is left out of it.
    if (s.nodes != s.raw_nodes) {
        line += " (" + std::to_string(s.raw_nodes) + " nodelist";
        if (s.private_nodes) line += ", " + std::to_string(s.private_nodes) + " private";
        if (s.point_nodes) line += ", " + std::to_string(s.point_nodes) + (s.point_nodes == 1 ? " point" : " points");
        if (s.added_nodes) line += ", " + std::to_string(s.added_nodes) + " added";
        line += ")";
    }
    line += " in " + std::to_string(s.pages) + (s.pages == 1 ? " page" : " pages");
    line += "; " + std::to_string(s.skipped) + (s.skipped == 1 ? " malformed line" : " malformed lines") + " skipped";
    // first_skipped is used only when something was skipped.
    if (s.skipped) line += " (first: " + s.first_skipped + ")";
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    qmfiles::SetOptions opt;
    std::string positional[2];
    int count = 0;
    // Set by "--": from then on an argument with a leading dash is positional, even a second "--".
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // A lone "-" and an empty argument are not options and fall through to the positionals.
        if (!options_done && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                options_done = true;
                continue;
            }
            // Acts at once: later arguments are not looked at, but a mistake before it has already
            // ended the run with status 2.
            if (arg == "--help" || arg == "-h") {
                std::fputs(usage_line, stdout);
                std::fputs(help_text, stdout);
                return 0;
            }
            if (arg == "--version") {
                std::puts("marlet-mkindex " MARLET_TOOLS_VERSION);
                return 0;
            }
            if (arg == "--force") {
                opt.force = true;
                continue;
            }
            if (arg == "--strict") {
                opt.strict = true;
                continue;
            }
            // Points at the field the option fills, so the three file options share the value
            // handling below.
            std::string* target = nullptr;
            // Without a '=', find gives npos and name is the whole argument. "--private=a.txt"
            // gives a name of 9 characters and a value from position 10, "a.txt".
            std::string_view name = arg.substr(0, arg.find('='));
            if (name == "--private") target = &opt.private_file;
            else if (name == "--points") target = &opt.points_file;
            else if (name == "--added") target = &opt.added_file;
            // "--force=yes" ends here too, as the switches above match only the exact word.
            if (!target) return usage_error(("unknown option " + std::string(arg)).c_str());
            // A shorter name means there was a '='. Otherwise the next argument is consumed as the
            // value, whatever it begins with. An option given twice keeps its last value.
            if (name.size() < arg.size()) {
                *target = std::string(arg.substr(name.size() + 1));
            } else if (i + 1 < argc) {
                *target = argv[++i];
            } else {
                return usage_error((std::string(name) + " needs a file name").c_str());
            }
            // Catches "--points=" as well as an empty next argument.
            if (target->empty()) return usage_error((std::string(name) + " needs a file name").c_str());
            continue;
        }
        // Has to come before the store below, which would otherwise write past the two-element
        // array.
        if (count == 2) return usage_error("too many arguments");
        positional[count++] = std::string(arg);
    }
    // Goes by the number of arguments, not their content, so an empty one counts as given.
    if (count < 2) return usage_error(count == 0 ? "NODELIST and OUTDIR are needed" : "OUTDIR is needed");
    opt.nodelist_file = positional[0];
    opt.out_dir = positional[1];

    qmfiles::SetSummary summary;
    std::string error;
    // error is read only on failure and summary only on success.
    if (!qmfiles::build_set(opt, summary, error)) {
        std::fprintf(stderr, "marlet-mkindex: %s\n", error.c_str());
        return 1;
    }
    // Warnings do not change the exit status: the set was built, and the run still ends with 0.
    for (const auto& w : summary.warnings) std::fprintf(stderr, "marlet-mkindex: warning: %s\n", w.c_str());
    for (const auto& r : summary.removed)
        std::fprintf(stderr, "marlet-mkindex: removed %s, left by an earlier run\n", r.c_str());
    std::printf("%s\n", summary_line(summary, opt.out_dir).c_str());
    return 0;
}
