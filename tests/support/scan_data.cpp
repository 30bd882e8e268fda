/*
 * Builds a nodelist-like file and the texts to search it for. node_line writes one entry at a time
 * and records its board, place and phone in ScanData::words, from which scan_queries later cuts
 * pieces. The random choices come from the caller's seed or ScanRng, so adding, removing or
 * reordering a draw changes what follows for the same seed.
 */
#include "support/scan_data.h"

#include <array>

namespace mrl::test {

namespace {

const std::array<const char*, 24> VOCABULARY = {
    "Some",  "BBS",   "Big",   "City", "Mail",  "Gate", "Western", "Realm", "Info", "the",   "Final", "Keep",
    "users", "HEAVEN", "Node", "Net",  "Point", "Hub",  "Zone",    "o'Neil", "Data", "Line", "Ab",    "aAb"};
// The three empty entries make 3 in 10 node lines start with a comma.
const std::array<const char*, 10> KEYWORDS = {"", "", "", "Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down"};
const std::array<const char*, 8> FLAGS = {"XA", "CM", "V32B", "V42B", "IBN:host.example.net", "U,ENC", "MO", "H16"};

// Flips the case of about one ASCII letter in three and leaves other characters alone.
std::string recase(const std::string& s, ScanRng& r) {
    std::string out = s;
    for (char& c : out) {
        if (!r.chance(3)) continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Words joined by underscores, sometimes by blanks.
std::string name(ScanRng& r, int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i) s += r.chance(4) ? " " : "_";
        s += VOCABULARY[static_cast<std::size_t>(r.below(static_cast<int>(VOCABULARY.size())))];
    }
    return recase(s, r);
}

// One in six is unpublished, one in six has the bracketed form, and the other four have four
// groups joined by dashes.
std::string phone(ScanRng& r) {
    switch (r.below(6)) {
        case 0: return "-Unpublished-";
        case 1: return "(206)555-" + std::to_string(r.below(10000));
        default:
            return std::to_string(1 + r.below(99)) + "-" + std::to_string(100 + r.below(900)) + "-" +
                   std::to_string(100 + r.below(900)) + "-" + std::to_string(r.below(10000));
    }
}

std::string line_end(ScanRng& r) {
    // Of ten values, 0-6 give CR LF, 7-8 LF and 9 a lone CR.
    const int k = r.below(10);
    return k < 7 ? "\r\n" : k < 9 ? "\n" : "\r";  // CR alone: the line goes on
}

std::string node_line(ScanRng& r, ScanData& d) {
    // Kinds 0 to 3, one line in forty each, are odd lines that add nothing to d.words.
    const int kind = r.below(40);
    if (kind == 0) return ";S " + name(r, 3) + " " + phone(r);  // a comment holding words
    if (kind == 1) return "";
    if (kind == 2) return ",,," + name(r, 1);
    if (kind == 3) return name(r, 2);  // no comma at all
    std::string board = name(r, 1 + r.below(4)), place = name(r, 1 + r.below(2)), sysop = name(r, 2);
    std::string tel = phone(r);
    d.words.push_back(board);
    d.words.push_back(place);
    d.words.push_back(tel);
    std::string s = KEYWORDS[static_cast<std::size_t>(r.below(static_cast<int>(KEYWORDS.size())))];
    s += "," + std::to_string(r.below(30000)) + "," + board + "," + place + "," + sysop + ",";
    if (r.chance(15)) s += ",";  // an empty field moves the phone along
    s += tel + "," + (r.chance(2) ? "9600" : "33600");
    // A third of the lines draw up to 29 flags, the rest at most 3.
    const int flags = r.chance(3) ? r.below(30) : r.below(4);  // often past 99 characters
    for (int i = 0; i < flags; ++i) s += std::string(",") + FLAGS[static_cast<std::size_t>(r.below(8))];
    // The + 1 lets the byte land after the last character too.
    if (r.chance(25)) s.insert(static_cast<std::size_t>(r.below(static_cast<int>(s.size()) + 1)), 1, '\r');
    if (r.chance(40)) s.insert(static_cast<std::size_t>(r.below(static_cast<int>(s.size()) + 1)), 1, '\0');
    if (r.chance(30)) s += "," + name(r, 12);  // words on both sides of the 99th character
    return s;
}

}  // namespace

ScanData make_scan_data(std::uint64_t seed, int lines, bool ctrl_z) {
    ScanRng r(seed);
    ScanData d;
    for (int i = 0; i < lines; ++i) {
        if (ctrl_z && i == lines * 2 / 3) d.bytes += '\x1A';
        d.bytes += node_line(r, d) + line_end(r);
    }
    // Only the LF goes, so a file ending in CR LF then ends in a lone CR.
    if (r.chance(2) && !d.bytes.empty() && d.bytes.back() == '\n') d.bytes.pop_back();  // no last line end
    return d;
}

// The fixed texts are returned whatever `count` is; pieces of words are added only while the list
// is shorter than `count`. Pieces may repeat.
std::vector<std::string> scan_queries(const ScanData& data, ScanRng& r, int count) {
    std::vector<std::string> q = {"", " ", "_", "A", "bbs", "Some BBS", "ome_b", "-", "555-", "(206)", ",",
                                  "City,", "9600,XA", "9600", "V42B", "Ab", "aab", "zzzz"};
    while (static_cast<int>(q.size()) < count && !data.words.empty()) {
        const std::string& w = data.words[static_cast<std::size_t>(r.below(static_cast<int>(data.words.size())))];
        // below(0) would divide by zero, so an empty word must not reach the next line.
        if (w.empty()) continue;
        const int from = r.below(static_cast<int>(w.size()));
        // Asks for 1 to 12 characters; substr stops at the end of the word, and since `from` lies
        // inside it the piece is never empty.
        std::string piece = w.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(1 + r.below(12)));
        for (char& c : piece)
            if (r.chance(3)) c = c == '_' ? ' ' : c == ' ' ? '_' : c;
        q.push_back(r.chance(2) ? recase(piece, r) : piece);
    }
    return q;
}

}  // namespace mrl::test
