#include "nodediff.h"

#include <vector>

#include "list_header.h"

namespace tools {

bool TextLines::next(std::string_view& line) {
    if (pos == 0) {
        std::size_t z = text.find('\x1A');
        if (z != std::string_view::npos) text = text.substr(0, z);
    }
    if (pos >= text.size()) return false;
    std::size_t nl = text.find('\n', pos);
    std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
    line = text.substr(pos, stop - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    return true;
}

namespace {

std::string quoted(std::string_view s) {
    constexpr std::size_t shown = 60;
    return "\"" + std::string(s.substr(0, shown)) + (s.size() > shown ? "...\"" : "\"");
}

bool parse_command(std::string_view line, char& verb, std::size_t& count) {
    if (line.size() < 2 || line.size() > 9 || (line[0] != 'A' && line[0] != 'C' && line[0] != 'D')) return false;
    count = 0;
    for (char c : line.substr(1)) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    verb = line[0];
    return true;
}

}  // namespace

bool is_editing_command(std::string_view line) {
    char verb = 0;
    std::size_t count = 0;
    return parse_command(line, verb, count);
}

bool apply_nodediff(std::string_view old_list, std::string_view diff, DiffOutcome& out, std::string& error) {
    out = {};
    std::vector<std::string_view> old;
    {
        TextLines lines{old_list};
        for (std::string_view l; lines.next(l);) old.push_back(l);
    }
    TextLines d{diff};
    std::string_view line;
    if (!d.next(line) || old.empty() || line != old[0]) {
        error = "its first line is not the list's first line: it belongs to another list or zone, or was applied already";
        return false;
    }
    std::string& list = out.list;
    list.reserve(old_list.size() + diff.size());
    std::size_t at = 0, number = 1;
    while (d.next(line)) {
        ++number;
        char verb = 0;
        std::size_t count = 0;
        if (!parse_command(line, verb, count)) {
            error = "line " + std::to_string(number) + ": " + quoted(line) + " is not an editing command (A, C or D and a count)";
            return false;
        }
        if (verb == 'A') {
            std::size_t command_line = number;
            for (std::size_t i = 0; i < count; ++i, ++number) {
                if (!d.next(line)) {
                    error = "line " + std::to_string(command_line) + ": A" + std::to_string(count) +
                            " runs past the end of the diff";
                    return false;
                }
                list.append(line).append("\r\n");
            }
            continue;
        }
        if (count > old.size() - at) {
            error = "line " + std::to_string(number) + ": " + std::string(line) + " runs past the end of the list (" +
                    std::to_string(old.size()) + " lines)";
            return false;
        }
        if (verb == 'C')
            for (std::size_t i = 0; i < count; ++i) list.append(old[at + i]).append("\r\n");
        at += count;
    }
    if (at != old.size()) {
        error = "it ends with " + std::to_string(old.size() - at) + " lines of the list neither copied nor deleted";
        return false;
    }
    ListHeader h = parse_header(first_line(list));
    if (list.empty() || !h.crc) {
        error = "the new list's first line states no CRC";
        return false;
    }
    out.stated_crc = *h.crc;
    out.crc = nodelist_crc(list);
    out.day = h.day.value_or(0);
    if (out.crc != out.stated_crc) {
        error = "the new list's CRC is " + crc_text(out.crc) + ", its first line says " + crc_text(out.stated_crc);
        return false;
    }
    if (old_list.find('\x1A') != std::string_view::npos) list += '\x1A';
    return true;
}

std::string_view nodediff_new_first_line(std::string_view diff) {
    TextLines d{diff};
    std::string_view line;
    if (!d.next(line)) return {};
    while (d.next(line)) {
        char verb = 0;
        std::size_t count = 0;
        if (!parse_command(line, verb, count)) return {};
        if (verb == 'C' && count > 0) return {};  // copied from the old list: not in the diff
        if (verb == 'A' && count > 0) return d.next(line) ? line : std::string_view{};
    }
    return {};
}

}  // namespace tools
