/*
 * Rebuilds from the nodelist files themselves the text a screen should show, giving tests
 * something to compare with. load must succeed first, since it fills the byte strings the other
 * methods read. find walks the index and yields entries; an entry's node_ref then leads node_text
 * to a line or record in one of four lists, which list_row lays out in columns. text_search_rows
 * skips the index and scans the raw nodelist directly. Text stays in CP437 until a row is laid
 * out, because there one byte is one screen cell.
 */
#include "e2e/node_set.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>

#include "platform/cp437.h"
#include "support/files_support.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

using files_test::get_file;

// A page is a 5-byte head and 32 slots of 33 bytes: 5 + 32 * 33 = 1061.
constexpr std::size_t PAGE = 1061, SLOTS_AT = 5, SLOT = 33, RECORD = 178;
constexpr std::uint32_t ADDED = 0x01000000, PRIVATE = 0x10000000, POINTS = 0x20000000;

const char* const kTypeNames[] = {"Normal    ",   "Zone Coord",  "Region Coord", "Host System",    "Hub System",
                                  "Private   ",   "Node on Hold", "System Down", "Contact Author", "Point      "};
const char* const kBauds[] = {"30", "110", "300", "1200", "1275", "2400", "9600", "19200", "38400", "56800", "115200"};

// High byte first, unlike node_ref, which entry assembles low byte first: bytes 01 02 give 258.
std::uint16_t be16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// One line as a DOS text stream reads it from `at`: CR before LF dropped, Ctrl-Z the end, at
// most 99 characters, the line end kept.
std::string text_line(const std::string& file, std::size_t at) {
    // Dropped CRs do not count towards the 99, but the line end does. An offset at or past the end
    // gives an empty string.
    std::string line;
    for (std::size_t i = at; i < file.size() && line.size() < 99; ++i) {
        char c = file[i];
        if (c == '\x1a') break;
        if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
        line += c;
        if (c == '\n') break;
    }
    return line;
}

// Text ends at the first NUL or, without one, fills the whole field.
std::string field_text(const std::string& rec, std::size_t at, std::size_t size) {
    std::string s = rec.substr(at, size);
    return s.substr(0, s.find('\0'));
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The program's substring test: a mismatch after a partial match starts the pattern over at the
// next text character, so AB is not found in AAB.
bool occurs(std::string_view pattern, std::string_view text, bool fold) {
    if (pattern.empty() || text.empty()) return false;
    std::size_t k = 0;
    for (std::size_t i = 0; i < text.size() && k < pattern.size(); ++i) {
        char a = text[i], b = pattern[k];
        if (fold) a = upper(a), b = upper(b);
        k = a == b ? k + 1 : 0;
    }
    return k == pattern.size();
}

}  // namespace

// Empty fields vanish, so later ones move down: ",1,,Berlin" gives "1" and "Berlin".
std::vector<std::string> split_fields(const std::string& text) {
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

std::string utf8_of(std::string_view cp437) {
    std::string out;
    for (unsigned char c : cp437) append_cp437_utf8(out, c);
    return out;
}

std::string fit(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

std::string address_text(const SetEntry& e) {
    return " " + std::to_string(e.zone) + ":" + std::to_string(e.net) + "/" + std::to_string(e.node) + "." +
           std::to_string(e.point) + " ";
}

bool NodeSet::load(const fs::path& dir, std::string& error) {
    dir_ = dir;
    index_ = get_file(dir / "USERLIST.QMX");
    if (index_.size() < PAGE) {
        error = "no index in " + dir.string();
        return false;
    }
    // Page 0 is not counted, as find starts at page 1: 3183 bytes are three pages, so the last is
    // 2. A partial page at the end is left out.
    max_page_ = static_cast<std::uint32_t>(index_.size() / PAGE - 1);
    // The extension must be all digits with at least one not zero, so NODELIST.QMA and
    // NODELIST.000 do not match.
    static const std::regex raw_name("NODELIST\\.[0-9]*[1-9][0-9]*");
    for (const fs::directory_entry& f : fs::directory_iterator(dir))
        if (std::regex_match(f.path().filename().string(), raw_name)) nodelist_ = get_file(f.path());
    if (nodelist_.empty()) {
        error = "no raw nodelist in " + dir.string();
        return false;
    }
    // These three are not checked: if one is empty, references into it simply give empty text.
    qmnet_ = get_file(dir / "QMNET.PVT");
    qmpoint_ = get_file(dir / "QMPOINT.PVT");
    qma_ = get_file(dir / "NODELIST.QMA");
    return true;
}

SetEntry NodeSet::entry(std::uint32_t page, int slot) const {
    SetEntry e;
    e.page = page;
    e.slot = slot;
    // Slot 0 of page 1 starts at 1061 + 5 = 1066.
    std::size_t at = std::size_t(page) * PAGE + SLOTS_AT + SLOT * std::size_t(slot);
    if (at + SLOT > index_.size()) return e;  // past the end: all zero
    const auto* p = reinterpret_cast<const unsigned char*>(index_.data()) + at;
    e.node_ref = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    e.name = field_text(index_.substr(at, SLOT), 9, 15);
    e.zone = be16(p + 24);
    e.net = be16(p + 26);
    e.node = be16(p + 28);
    e.point = be16(p + 30);
    e.type = p[32];
    return e;
}

std::vector<SetEntry> NodeSet::find(const std::function<bool(const SetEntry&)>& match) const {
    std::vector<SetEntry> hits;
    for (std::uint32_t page = 1; page <= max_page_; ++page)
        for (int slot = 0; slot < 32; ++slot) {
            SetEntry e = entry(page, slot);
            // The match comes before the duplicate check, so an entry that fails it does not block
            // a later one with the same reference.
            if (e.node_ref == 0 || !match(e)) continue;
            bool seen = false;
            for (const SetEntry& h : hits) seen |= h.node_ref == e.node_ref;
            if (!seen) hits.push_back(e);
        }
    return hits;
}

std::string NodeSet::node_text(std::uint32_t ref) const {
    // The range of the reference picks the file, and what remains after subtracting the base is a
    // byte offset, except for added nodes, where it is a record number: 0x01000002 is record 2, at
    // byte 356.
    if (ref < ADDED) return text_line(nodelist_, ref);
    if (ref < PRIVATE) {
        std::size_t at = std::size_t(ref - ADDED) * RECORD;
        if (at + RECORD > qma_.size()) return {};
        std::string rec = qma_.substr(at, RECORD);
        unsigned baud = static_cast<unsigned char>(rec[23]);
        // The stored speed counts from 1, so 7 gives "9600"; 0 or anything above 11 leaves the
        // field empty.
        std::string baud_name = baud >= 1 && baud <= 11 ? kBauds[baud - 1] : "";
        return field_text(rec, 25, 30) + "," + field_text(rec, 97, 40) + "," + field_text(rec, 138, 36) + "," +
               field_text(rec, 56, 40) + "," + baud_name;
    }
    if (ref < POINTS) return text_line(qmnet_, ref - PRIVATE);
    return text_line(qmpoint_, ref - POINTS);
}

std::string NodeSet::list_row(const SetEntry& e) const {
    std::string text = node_text(e.node_ref);
    text = text.substr(0, text.find('\n'));
    for (char& c : text)
        if (c == '_') c = ' ';
    std::vector<std::string> f = split_fields(text);
    // Short lines get empty fields here, so the fixed indexes below stay valid.
    f.resize(5);
    std::string row = address_text(e);
    if (row.size() < 14) row.resize(14, ' ');
    // The columns and their gaps take 63 cells after the 14 of the address, and the last fit adds
    // one blank to make 78. A longer address pushes the columns right and the end is cut.
    // Conversion to UTF-8 comes last, because fit counts bytes.
    row += fit(f[2], 14) + " " + fit(f[0], 18) + " " + fit(f[1], 9) + " " + fit(f[3], 14) + " " + fit(f[4], 4);
    return utf8_of(fit(row, 78));
}

std::string NodeSet::status_row0(const SetEntry& e) const {
    char offset[40];
    std::snprintf(offset, sizeof offset, " Byte Offset %11lu", static_cast<unsigned long>(e.node_ref));
    std::string row = fit(address_text(e), 15) + " " + fit(e.name, 25) + offset;
    return utf8_of(row);
}

std::string NodeSet::status_row1(const SetEntry& e) const {
    std::string row = " Flags in Nodelist   ";
    // A type of 10 or more has no name, and the loop below then trims the label's own blanks too.
    row += e.type < 10 ? kTypeNames[e.type] : "";
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

std::vector<std::string> NodeSet::text_search_rows(std::string_view typed, bool board) const {
    // The raw nodelist as a text stream gives it, in pieces of at most 99 characters.
    std::string text;
    for (std::size_t i = 0; i < nodelist_.size() && nodelist_[i] != '\x1a'; ++i)
        if (!(nodelist_[i] == '\r' && i + 1 < nodelist_.size() && nodelist_[i + 1] == '\n')) text += nodelist_[i];
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t nl = text.find('\n', at);
        // A piece holds at least one character, so line[0] is valid. What is left of a longer line
        // becomes a piece of its own and is treated like a fresh line.
        std::size_t end = std::min(nl == std::string::npos ? text.size() : nl + 1, at + 99);
        std::string line = text.substr(at, end - at);
        at = end;
        if (line[0] == ';') continue;
        if (line[0] != ',') {
            std::size_t comma = line.find(',');
            // With the keyword gone, both kinds of line number their fields alike:
            // "Zone,2,Zone_Board,Europe,Sam_Aa,49-1-1" becomes ",2,Zone_Board,...", with the board
            // at f[1] and the phone at f[4].
            if (comma != std::string::npos) line.erase(0, comma);  // the keyword
        }
        std::vector<std::string> f = split_fields(line.substr(0, line.find('\n')));
        // Too few fields give an empty string, which occurs never matches.
        std::string field = f.size() >= (board ? 2u : 5u) ? f[board ? 1 : 4] : "";
        if (board)
            for (char& c : field)
                if (c == '_') c = ' ';
        if (!occurs(typed, field, board)) continue;
        // Shown from the board name on: the leading comma, the node number and its comma go.
        for (int cut = 0; cut < 3; ++cut) {
            std::size_t comma = line.find(',');
            if (line.empty() || comma == std::string::npos) break;
            line.erase(0, line[0] == ',' ? 1 : comma);
        }
        for (char& c : line)
            if (c == '_') c = ' ';
        line = line.substr(0, line.find('\n'));
        rows.push_back(utf8_of(fit(" " + fit(line, 76), 78)));
    }
    return rows;
}

}  // namespace e2e
