// Applying a nodediff: the editing script that turns last week's nodelist into this week's.
#pragma once
#include <string>
#include <string_view>

namespace tools {

// The lines of a text up to a Ctrl-Z, without their line ends; a last line without an LF counts.
struct TextLines {
    std::string_view text;
    std::size_t pos = 0;
    bool next(std::string_view& line);
};

// "An", "Cn" or "Dn": a letter and a count of at most eight digits.
bool is_editing_command(std::string_view line);

struct DiffOutcome {
    std::string list;        // the new list, CR LF lines; a Ctrl-Z at the end when the old one had it
    unsigned crc = 0;        // the CRC the new list has
    unsigned stated_crc = 0; // the CRC its first line states
    unsigned day = 0;        // its day number, 0 when its first line has none
};

// The diff's first line must be the old list's first line; then "An" (the n lines that follow),
// "Cn" (copy n old lines), "Dn" (skip n old lines) until the diff ends. Refused, with the reason in
// `error`: another first line, a line that is no command, a command running past the end of the
// old list or of the diff, old lines left over, a new first line without a CRC, or a CRC that is
// not the one it states.
bool apply_nodediff(std::string_view old_list, std::string_view diff, DiffOutcome& out, std::string& error);

// The first line of the list the diff makes, where the diff itself holds it (its first output
// comes from an "An"); empty where the first output line is copied from the old list or the diff
// has none. A set whose list already begins with this line has had the diff applied.
std::string_view nodediff_new_first_line(std::string_view diff);

}  // namespace tools
