// The entry point: the two options a POSIX user tries, the terminal console, then the program.
// The program itself takes no arguments; anything else on the command line is ignored.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/terminal_console.h"
#include "startup/startup.h"
#include "tables/state.h"

namespace {

// A printf format: its single %s takes the program's name, so a literal percent sign added here
// must be doubled.
constexpr const char* usage_text =
    "usage: %s [--help | --version]\n"
    "\n"
    "A full-screen browser for the FidoNet nodelist as the Quaymail mail front-end\n"
    "indexes it. It takes no arguments (others are ignored) and never writes a file.\n"
    "\n"
    "Files: QM.SYS is sought in the current directory, then along PATH; it names the\n"
    "nodelist directory, the colours and the clock. From that directory it reads the\n"
    "sysop-name index USERLIST.QMX, the raw nodelist NODELIST.nnn, NODELIST.QMX and,\n"
    "where present, QMNET.PVT, QMPOINT.PVT and NODELIST.QMA, whatever the case of\n"
    "their names. marlet-mkindex makes such a set from a raw nodelist.\n"
    "\n"
    "Environment:\n"
    "  PATH             where QM.SYS is sought, after the current directory\n"
    "  COMSPEC          the command line F9 runs, through /bin/sh -c; unset: SHELL\n"
    "  MARLET_DRIVE_C .. MARLET_DRIVE_Z\n"
    "                   the directory a DOS drive letter in QM.SYS stands for\n"
    "  MARLET_PRINTER   where printing goes: a file or device (appended to), or\n"
    "                   |command (run by /bin/sh); unset: |lp\n"
    "  MARLET_MODERN    any value but empty or 0: the present-day view. Enter shows\n"
    "                   the node card (the whole line, internet addresses and ports,\n"
    "                   every flag's meaning); F2 finds any text in any node's line\n"
    "  TERM, LANG       the terminal (80 x 25 or larger) and its character set\n"
    "\n"
    "Keys:\n"
    "  Up Down PgUp PgDn Home End Ctrl-PgUp Ctrl-PgDn  move through the list\n"
    "  F3 net/node  F4 net  F5 phone  F6 board  F7 sysop  search\n"
    "  + -    the next / previous node found by F3, F4, F7 (or F2: MARLET_MODERN)\n"
    "  Enter  the node's nodelist entry     Space  its index entry\n"
    "  Ins    mark the node                 Del    forget marks and found nodes\n"
    "  F8     print menu                    F1     help\n"
    "  F9     shell (exit comes back)       F10, Alt-X, x  leave\n"
    "\n"
    "The manual: man marlet (in the source tree: man -l docs/man/marlet.1).\n";

// The version text without the blanks that frame it on the menu bar.
std::string_view version_text() {
    std::string_view v = mrl::version;
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    // The view points into mrl::version and owns nothing. Trimming the end only shortens its
    // length, so no NUL follows the last character kept before a blank.
    return v;
}

const char* program_name(const char* argv0) {
    // argv[0] can be null when the process is started with an empty argument list, and strrchr
    // must not be given null.
    const char* slash = argv0 ? std::strrchr(argv0, '/') : nullptr;
    // /usr/bin/marlet gives marlet, a name without a slash stays whole, and null or empty becomes
    // marlet.
    return slash ? slash + 1 : (argv0 && *argv0 ? argv0 : "marlet");
}

}  // namespace

int main(int argc, char** argv) {
    // Both answer on standard output and leave before the terminal is touched.
    for (int i = 1; i < argc; ++i) {
        // The first known option in argument order wins: --help --version prints only the help.
        // The match is exact, so --versions is ignored.
        if (std::strcmp(argv[i], "--version") == 0) {
            const std::string_view v = version_text();
            // The precision stops the print at the view's length, for want of a NUL there; printf
            // expects it as an int, hence the cast.
            std::printf("%.*s\n", static_cast<int>(v.size()), v.data());
            // Buffered output may fail only when flushed, say on a full disk, so the flush decides
            // the status.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(usage_text, program_name(argv[0]));
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    std::string error;
    auto terminal = open_terminal_console(error);
    if (!terminal) {
        std::fprintf(stderr, "marlet: %s\n", error.c_str());
        return 1;
    }
    // The unique_ptr in main keeps ownership and set_console gets a plain pointer, so terminal
    // must outlive marlet_main. The order matters: marlet_main begins by reading the cursor
    // position.
    set_console(terminal.get());
    return mrl::marlet_main();
}
