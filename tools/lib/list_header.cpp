#include "list_header.h"

#include <array>
#include <cstdio>

namespace tools {

namespace {

constexpr std::array<std::uint16_t, 256> make_crc_table() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i << 8;
        for (int b = 0; b < 8; ++b) c = (c & 0x8000) ? ((c << 1) ^ 0x1021) : (c << 1);
        t[i] = static_cast<std::uint16_t>(c & 0xFFFF);
    }
    return t;
}
constexpr auto crc_table = make_crc_table();

inline std::uint16_t crc_byte(std::uint16_t crc, unsigned char b) {
    return static_cast<std::uint16_t>((crc << 8) ^ crc_table[((crc >> 8) ^ b) & 0xFF]);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::uint16_t nodelist_crc(std::string_view list) {
    std::size_t z = list.find('\x1A');
    if (z != std::string_view::npos) list = list.substr(0, z);
    std::size_t nl = list.find('\n');
    if (nl == std::string_view::npos) return 0;
    std::uint16_t crc = 0;
    char prev = '\n';
    for (std::size_t i = nl + 1; i < list.size(); ++i) {
        char c = list[i];
        // A copy that lost its CRs is checked as the CR LF list it was made from.
        if (c == '\n' && prev != '\r') crc = crc_byte(crc, '\r');
        crc = crc_byte(crc, static_cast<unsigned char>(c));
        prev = c;
    }
    return crc;
}

std::string_view first_line(std::string_view text) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

ListHeader parse_header(std::string_view line) {
    ListHeader h;
    std::size_t colon = line.rfind(':');
    if (colon == std::string_view::npos) return h;
    std::size_t p = colon + 1;
    while (p < line.size() && line[p] == ' ') ++p;
    std::size_t start = p;
    unsigned long v = 0;
    while (p < line.size() && is_digit(line[p]) && p - start < 6) v = v * 10 + static_cast<unsigned>(line[p++] - '0');
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p > start && p == line.size() && v <= 0xFFFF) h.crc = static_cast<unsigned>(v);

    std::size_t q = colon;
    while (q > 0 && line[q - 1] == ' ') --q;
    std::size_t end = q;
    while (q > 0 && is_digit(line[q - 1])) --q;
    if (q < end && end - q <= 3) {
        unsigned day = 0;
        for (std::size_t i = q; i < end; ++i) day = day * 10 + static_cast<unsigned>(line[i] - '0');
        if (day >= 1 && day <= 366) h.day = day;
    }
    return h;
}

std::string crc_text(unsigned crc) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%05u", crc & 0xFFFF);
    return buf;
}

std::string crc_problem(std::string_view name, unsigned actual, std::optional<unsigned> stated) {
    if (!stated || actual == *stated) return {};
    return std::string(name) + ": CRC " + crc_text(actual) + ", the header says " + crc_text(*stated);
}

std::string crc_mismatch(std::string_view name, std::string_view list) {
    auto stated = parse_header(first_line(list)).crc;
    if (!stated) return {};  // the CRC of the whole list is worked out only when there is one to check
    return crc_problem(name, nodelist_crc(list), stated);
}

std::string_view base_name(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<unsigned> name_number(std::string_view file_name) {
    file_name = base_name(file_name);
    std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || file_name.size() - dot != 4) return std::nullopt;
    unsigned n = 0;
    for (char c : file_name.substr(dot + 1)) {
        if (!is_digit(c)) return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n < 1 || n > 999) return std::nullopt;
    return n;
}

}  // namespace tools
