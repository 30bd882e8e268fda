#include "list_changes.h"

#include <algorithm>
#include <tuple>

namespace tools {

namespace {

struct NodeLine {
    qmfiles::Address address;
    std::size_t ordinal = 0;  // among lines of the same address, in file order
    std::string_view line;
    auto key() const { return std::tie(address, ordinal); }
};

std::vector<NodeLine> node_lines(std::string_view list) {
    auto parsed = qmfiles::parse_nodelist(list, 0, qmfiles::first_zone(list), false);
    std::vector<NodeLine> lines;
    lines.reserve(parsed.entries.size());
    for (const auto& e : parsed.entries) {
        // node_ref is the offset of the line's system-name field.
        std::size_t ref = e.node_ref;
        std::size_t start = list.rfind('\n', ref);
        start = start == std::string_view::npos ? 0 : start + 1;
        std::size_t end = list.find('\n', ref);
        std::string_view line = list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        line = line.substr(0, line.find('\x1A'));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({e.address, 0, line});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const NodeLine& a, const NodeLine& b) { return a.address < b.address; });
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].address == lines[i - 1].address) lines[i].ordinal = lines[i - 1].ordinal + 1;
    return lines;
}

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> f;
    for (std::size_t pos = 0;;) {
        std::size_t comma = line.find(',', pos);
        if (comma == std::string_view::npos || f.size() == 7) {
            f.push_back(line.substr(pos));  // from the eighth on: the flags, as one field
            return f;
        }
        f.push_back(line.substr(pos, comma - pos));
        pos = comma + 1;
    }
}

std::string field_changes(std::string_view from, std::string_view to) {
    static const char* const names[] = {"keyword", "number", "system", "place", "sysop", "phone", "baud", "flags"};
    auto a = fields_of(from), b = fields_of(to);
    std::string out;
    for (std::size_t i = 0; i < 8; ++i) {
        std::string_view x = i < a.size() ? a[i] : std::string_view{}, y = i < b.size() ? b[i] : std::string_view{};
        if (x == y) continue;
        if (!out.empty()) out += "; ";
        out.append(names[i]).append(": ").append(x).append(" -> ").append(y);
    }
    return out;
}

}  // namespace

std::string address_text(const qmfiles::Address& a) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain of + here at -O3.
    std::string s = std::to_string(a.zone);
    s.append(":").append(std::to_string(a.net)).append("/").append(std::to_string(a.node));
    if (a.point) s.append(".").append(std::to_string(a.point));
    return s;
}

ListChanges compare_lists(std::string_view old_list, std::string_view new_list, bool want_report) {
    ListChanges c;
    auto from = node_lines(old_list), to = node_lines(new_list);
    c.old_nodes = from.size();
    c.new_nodes = to.size();
    std::size_t i = 0, j = 0;
    auto note = [&](char mark, const NodeLine& n, std::string_view text) {
        if (want_report) c.report.push_back(std::string(1, mark) + " " + address_text(n.address) + " " + std::string(text));
    };
    while (i < from.size() || j < to.size()) {
        if (j == to.size() || (i < from.size() && from[i].key() < to[j].key())) {
            ++c.removed;
            note('-', from[i], from[i].line);
            ++i;
        } else if (i == from.size() || to[j].key() < from[i].key()) {
            ++c.added;
            note('+', to[j], to[j].line);
            ++j;
        } else {
            if (from[i].line != to[j].line) {
                ++c.changed;
                if (want_report) note('~', to[j], field_changes(from[i].line, to[j].line));
            }
            ++i;
            ++j;
        }
    }
    return c;
}

}  // namespace tools
