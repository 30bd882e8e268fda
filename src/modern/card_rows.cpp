// Today's rules for a nodelist line's flags: internet protocol flags resolve to a host and a
// port, e-mail flags to an address, every other flag is matched whole against the table of
// meanings, user flags against the list's own legend, and nothing is ever dropped.
#include "modern/card_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "nodelist/node_text.h"
#include "platform/text.h"
#include "tables/flag_meanings.h"
#include "tables/texts.h"

namespace mrl {

namespace {

constexpr int TEXT_FIELDS = 5;
constexpr std::size_t REACH_LABEL = 20;  // "   binkp" and the rest in one column, then the address

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

// Fields split as a node_record is (a run of commas one separator), but as they stand:
// underscores are kept, since they belong to host names and e-mail addresses.
std::vector<std::string_view> raw_fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ',') ++i;
        if (i >= line.size()) break;
        std::size_t end = line.find(',', i);
        if (end == std::string_view::npos) end = line.size();
        out.push_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

// A host name as the system name field may hold one: labels of letters, digits and hyphens
// joined by dots, at least two of them, the last of letters only.
bool looks_like_host(std::string_view s) {
    if (s.size() < 4 || s.find('.') == std::string_view::npos) return false;
    std::size_t start = 0;
    std::string_view last;
    for (;;) {
        std::size_t dot = s.find('.', start);
        std::string_view label = s.substr(start, dot == std::string_view::npos ? s.size() - start : dot - start);
        if (label.empty() || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!is_alnum(c) && c != '-') return false;
        last = label;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (last.size() < 2) return false;
    for (char c : last)
        if (is_digit(c) || c == '-') return false;
    return true;
}

// The phone field of an internet-only node, 000-a-b-c-d, as the IPv4 address a.b.c.d; "" when
// it is not of that form or is the all-zero placeholder.
std::string phone_address(std::string_view phone) {
    if (phone.substr(0, 4) != "000-") return "";
    std::string out;
    int parts = 0;
    bool nonzero = false;
    std::size_t i = 4;
    while (i <= phone.size()) {
        std::size_t end = phone.find('-', i);
        if (end == std::string_view::npos) end = phone.size();
        std::string_view part = phone.substr(i, end - i);
        if (!all_digits(part) || part.size() > 3 || std::atoi(std::string(part).c_str()) > 255) return "";
        if (std::atoi(std::string(part).c_str()) != 0) nonzero = true;
        if (!out.empty()) out += '.';
        out += part;
        ++parts;
        i = end + 1;
    }
    return parts == 4 && nonzero ? out : "";
}

// The payload of a protocol flag: <flag>[:<address>][:<port>]; the address may be an IPv6
// address in brackets, and a payload of digits alone is a port.
struct endpoint {
    std::string host;  // "" when the flag names none
    std::string port;  // "" when the flag names none
};
endpoint parse_endpoint(std::string_view payload) {
    endpoint e;
    if (payload.empty()) return e;
    if (payload.front() == '[') {
        std::size_t close = payload.find(']');
        if (close != std::string_view::npos) {
            e.host = std::string(payload.substr(0, close + 1));
            std::string_view rest = payload.substr(close + 1);
            if (rest.size() > 1 && rest.front() == ':') e.port = std::string(rest.substr(1));
            return e;
        }
    }
    std::size_t colon = payload.rfind(':');
    if (colon != std::string_view::npos && all_digits(payload.substr(colon + 1))) {
        e.host = std::string(payload.substr(0, colon));
        e.port = std::string(payload.substr(colon + 1));
    } else if (all_digits(payload)) {
        e.port = std::string(payload);
    } else {
        e.host = std::string(payload);
    }
    return e;
}

std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.resize(width, ' ');
    else s += ' ';
    return s;
}

// Mail hours: "#02", "!17", or several strung together ("#02#09").
bool mail_hours(std::string_view flag, std::string& meaning) {
    if (flag.empty() || flag.size() % 3 != 0) return false;
    std::string out;
    for (std::size_t i = 0; i < flag.size(); i += 3) {
        const char mark = flag[i];
        if ((mark != '#' && mark != '!') || !is_digit(flag[i + 1]) || !is_digit(flag[i + 2])) return false;
        const int hour = (flag[i + 1] - '0') * 10 + (flag[i + 2] - '0');
        if (hour > 23) return false;
        char part[96];
        // The zones' own mail hours, as the standard lists them when it was written.
        switch (hour) {
            case 2: std::snprintf(part, sizeof part, "zone 2 mail hour 02:30-03:30 UTC"); break;
            case 8: std::snprintf(part, sizeof part, "zone 4 mail hour 08:00-09:00 UTC"); break;
            case 9: std::snprintf(part, sizeof part, "zone 1 mail hour 09:00-10:00 UTC"); break;
            case 17: std::snprintf(part, sizeof part, "zone 3 mail hour 17:00-18:00 UTC"); break;
            default: std::snprintf(part, sizeof part, "mail hour from %02d:00 UTC", hour); break;
        }
        if (!out.empty()) out += "; ";
        out += part;
        out += mark == '#' ? ", Bell 212A" : ", not Bell 212A";
    }
    meaning = out;
    return true;
}

// Online times Tyz: "online 20:30-01:00 UTC".
bool online_times(std::string_view flag, std::string& meaning) {
    if (flag.size() != 3 || flag[0] != 'T') return false;
    const int from = online_minutes(flag[1]), to = online_minutes(flag[2]);
    if (from < 0 || to < 0) return false;
    char text[48];
    std::snprintf(text, sizeof text, "online %02d:%02d-%02d:%02d UTC", from / 60, from % 60, to / 60, to % 60);
    meaning = text;
    return true;
}

const char* legend_meaning(const user_legend& legend, std::string_view user_flag) {
    for (const auto& [flag, meaning] : legend)
        if (flag.size() == user_flag.size() + 1 && same_flag_name(std::string_view(flag).substr(1), user_flag))
            return meaning.c_str();
    return nullptr;
}

// One protocol or e-mail flag met in the line, to be resolved once every flag has been seen
// (an INA or IEM may come after the flag that relies on it).
struct pending {
    const internet_protocol* protocol = nullptr;
    const email_flag* email = nullptr;
    std::string payload;
};

}  // namespace

bool legend_row(std::string_view line, std::string& flag, std::string& meaning) {
    if (line.empty() || line.front() != ';') return false;
    std::size_t i = 1;
    if (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;  // ;S, ;A, ...
    const std::size_t blanks_from = i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == blanks_from || i >= line.size() || line[i] != 'U') return false;
    std::size_t end = i + 1;
    if (end < line.size() && line[end] == ',') ++end;  // "U,MY" as well as "UMY"
    const std::size_t name_from = end;
    while (end < line.size() && is_alnum(line[end])) ++end;
    if (end == name_from || end - name_from > 32) return false;
    // Two blanks at least between the flag and its meaning: a word of a sentence is no legend.
    std::size_t gap = end;
    while (gap < line.size() && (line[gap] == ' ' || line[gap] == '\t')) ++gap;
    if (gap - end < 2 || gap >= line.size()) return false;
    std::string_view rest = line.substr(gap);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r' || rest.back() == '\n' || rest.back() == '\t'))
        rest.remove_suffix(1);
    if (rest.empty()) return false;
    flag.assign(1, 'U');
    for (std::size_t k = name_from; k < end; ++k) flag.push_back(ascii_upper(line[k]));
    meaning = std::string(rest);
    return true;
}

flag_rows decode_flags(std::string_view line, const user_legend& legend) {
    flag_rows out;
    const std::vector<std::string_view> fields = raw_fields(line);
    std::vector<pending> reach;
    std::vector<std::string> servers, mailboxes;  // INA and IEM addresses, in order
    bool user_flags = false;

    for (std::size_t i = TEXT_FIELDS; i < fields.size(); ++i) {
        std::string_view raw = fields[i];
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.remove_suffix(1);
        if (raw.empty()) continue;
        std::string shown(raw);  // the flag as the card names it
        std::string_view flag = raw;
        bool user = user_flags;
        if (!user && raw.size() == 1 && ascii_upper(raw[0]) == 'U') {
            user_flags = true;  // the flags after U are user flags
            continue;
        }
        if (!user && raw.size() > 1 && raw[0] == 'U') {
            user = true;  // the old form: the U written onto the flag
            flag = raw.substr(1);
        } else if (user) {
            shown = "U," + shown;
        }
        const std::string_view name = flag.substr(0, flag.find(':'));
        const std::string_view payload = flag.size() > name.size() ? flag.substr(name.size() + 1) : std::string_view{};

        if (user) {
            if (const char* m = legend_meaning(legend, flag)) {
                out.flags.push_back("   " + shown + ": " + m);
                continue;
            }
        }
        if (same_flag_name(name, SERVER_ADDRESS_FLAG)) {
            if (!payload.empty()) servers.emplace_back(payload);
            else out.flags.push_back("   " + shown);  // names no address: still the node's flag
            continue;
        }
        if (const internet_protocol* p = internet_protocol_of(name)) {
            reach.push_back({p, nullptr, std::string(payload)});
            continue;
        }
        if (const email_flag* m = email_flag_of(name)) {
            if (same_flag_name(name, EMAIL_ADDRESS_FLAG) && !payload.empty()) mailboxes.emplace_back(payload);
            reach.push_back({nullptr, m, std::string(payload)});
            continue;
        }
        std::string meaning;
        if (mail_hours(flag, meaning) || online_times(flag, meaning)) {
            out.flags.push_back("   " + shown + ": " + meaning);
        } else if (const char* m = flag_meaning_of(flag); m && name.size() == flag.size()) {
            out.flags.push_back("   " + shown + ": " + m);
        } else {
            out.flags.push_back("   " + shown);  // not known here: shown as it stands
        }
    }

    // The system name and the phone field stand in where no flag names an address.
    std::string system_host, phone_host;
    if (fields.size() >= 1) {
        std::string system(fields[0]);
        if (looks_like_host(system)) system_host = system;
    }
    if (fields.size() >= 4) phone_host = phone_address(fields[3]);

    std::vector<std::string> reached;  // the hosts the protocol rows name
    for (const pending& r : reach) {
        if (r.protocol) {
            const std::string label = padded("   " + std::string(r.protocol->protocol), REACH_LABEL);
            const endpoint own = parse_endpoint(r.payload);
            std::vector<std::string> hosts;
            if (!own.host.empty()) hosts.push_back(own.host);
            else if (!servers.empty()) hosts = servers;
            else if (!system_host.empty()) hosts.push_back(system_host);
            else if (!phone_host.empty()) hosts.push_back(phone_host);
            if (hosts.empty()) {
                // The flag's own port is still the node's, though no address comes with it.
                out.reach.push_back(label + "(no address listed)" + (own.port.empty() ? "" : " port " + own.port));
                continue;
            }
            for (const std::string& h : hosts) {
                // An INA may carry its own port; the flag's port wins.
                endpoint where = own.host.empty() ? parse_endpoint(h) : own;
                if (where.host.empty()) where.host = h;
                std::string port = !own.port.empty() ? own.port : where.port;
                if (port.empty() && r.protocol->default_port != 0) port = std::to_string(r.protocol->default_port);
                out.reach.push_back(label + where.host + (port.empty() ? "" : " port " + port));
                reached.push_back(where.host);
            }
        } else {
            const std::string label = padded("   " + std::string(r.email->method), REACH_LABEL);
            std::vector<std::string> to;
            if (!r.payload.empty()) to.push_back(r.payload);
            else if (!same_flag_name(r.email->flag, EMAIL_ADDRESS_FLAG)) to = mailboxes;
            if (to.empty()) out.reach.push_back(label + "(no address listed)");
            for (const std::string& a : to) out.reach.push_back(label + a);
        }
    }
    // A server address that no protocol row names is still where the node is.
    for (const std::string& h : servers) {
        endpoint where = parse_endpoint(h);
        if (where.host.empty()) where.host = h;
        if (std::none_of(reached.begin(), reached.end(), [&](const std::string& r) { return same_flag_name(r, where.host); }))
            out.reach.push_back(padded("   internet", REACH_LABEL) + h);
    }
    return out;
}

namespace {

// Cuts a row into pieces of at most CARD_WIDTH characters, at a blank where one is near, the
// pieces after the first indented by `indent`.
void add_wrapped(std::vector<std::string>& rows, const std::string& row, std::size_t indent) {
    if (row.size() <= CARD_WIDTH) {
        rows.push_back(row);
        return;
    }
    std::string rest = row;
    bool first = true;
    while (!rest.empty()) {
        const std::size_t lead = first ? 0 : indent;
        std::string piece = std::string(lead, ' ');
        const std::size_t room = CARD_WIDTH - lead;
        if (rest.size() <= room) {
            rows.push_back(piece + rest);
            break;
        }
        std::size_t cut = rest.rfind(' ', room);
        if (cut == std::string::npos || cut < room / 2) cut = room;
        rows.push_back(piece + rest.substr(0, cut));
        rest = rest.substr(cut);
        while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
        first = false;
    }
}

std::string trimmed(const char* s) {
    std::string t = s;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

}  // namespace

std::vector<std::string> card_rows(const index_entry& e, std::string_view whole, const user_legend& legend,
                                   std::size_t text_from) {
    std::vector<std::string> rows;
    const std::string_view line = whole.substr(std::min(text_from, whole.size()));
    char address[48];
    if (e.point != 0)
        std::snprintf(address, sizeof address, "%u:%u/%u.%u", unsigned{e.zone}, unsigned{e.net}, unsigned{e.node},
                      unsigned{e.point});
    else
        std::snprintf(address, sizeof address, "%u:%u/%u", unsigned{e.zone}, unsigned{e.net}, unsigned{e.node});

    // The text fields read as everywhere else in the program: underscores as blanks.
    std::string text(line);
    char* fields[TEXT_FIELDS];
    split_node_record(text.data(), fields, TEXT_FIELDS);

    static const char* const labels[TEXT_FIELDS] = {"System", "Place", "Sysop", "Phone", "Baud"};
    add_wrapped(rows, std::string(" Address   ") + address, 11);
    for (int i = 0; i < TEXT_FIELDS; ++i) {
        std::string r(1, ' ');
        r.append(padded(labels[i], 10)).append(fields[i]);
        add_wrapped(rows, r, 11);
    }
    rows.push_back(" Type      " + trimmed(node_type_name(e.type)));

    const flag_rows decoded = decode_flags(line, legend);
    if (!decoded.reach.empty()) {
        rows.emplace_back();
        rows.emplace_back(" Reached at");
        for (const std::string& r : decoded.reach) add_wrapped(rows, r, REACH_LABEL);
    }
    if (!decoded.flags.empty()) {
        rows.emplace_back();
        rows.emplace_back(" Flags");
        for (const std::string& r : decoded.flags) add_wrapped(rows, r, 5);
    }
    rows.emplace_back();
    rows.emplace_back(" Nodelist line");
    // The line as it stands, cut into whole rows (it has no blanks to break at).
    std::string_view rest = whole;
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
    constexpr std::size_t LINE_ROOM = CARD_WIDTH - 3;
    while (!rest.empty()) {
        rows.push_back("   " + std::string(rest.substr(0, LINE_ROOM)));
        rest.remove_prefix(std::min(rest.size(), LINE_ROOM));
    }
    return rows;
}

}  // namespace mrl
