// Writes the seed corpora of the fuzz targets from the shared file writers and, when a folder of
// real nodelists is given, from pieces of those:
//   marlet-fuzz-seeds <out-dir> [real-nodelist-dir]
// Each target gets <out-dir>/<target>/ with a few dozen small inputs.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "lib/list_header.h"
#include "support/demo_set.h"
#include "writers/qm_files.h"
#include "writers/sample_nodelist.h"

namespace fs = std::filesystem;
using namespace qmfiles;

namespace {

fs::path out_root;
int written = 0;

void seed(const std::string& target, const std::string& name, std::string_view bytes) {
    fs::path dir = out_root / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ++written;
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// A piece of a nodelist of about `bytes` bytes starting at a line boundary near `from`.
std::string piece(const std::string& list, std::size_t from, std::size_t bytes) {
    if (from >= list.size()) return {};
    std::size_t start = from ? list.find('\n', from) : 0;
    if (start == std::string::npos) return {};
    if (from) ++start;
    std::size_t end = list.find('\n', std::min(list.size(), start + bytes));
    return list.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

// The node lines of a nodelist text from their system-name field on, as get_node hands them.
std::vector<std::string> node_texts(const std::string& list, std::size_t most) {
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (at < list.size() && texts.size() < most) {
        std::size_t end = list.find('\n', at);
        std::string line = list.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        at = end == std::string::npos ? list.size() : end + 1;
        if (line.empty() || line[0] == ';') continue;
        std::size_t c1 = line.find(','), c2 = c1 == std::string::npos ? c1 : line.find(',', c1 + 1);
        if (c2 != std::string::npos) texts.push_back(line.substr(c2 + 1));
    }
    return texts;
}

std::string userlist_pages(const std::string& nodelist, std::size_t max_pages) {
    ParsedList parsed = parse_nodelist(nodelist, 0, first_zone(nodelist));
    sort_index(parsed.entries);
    std::string all = userlist_bytes(parsed.entries);
    return all.substr(PAGE_SIZE, max_pages * PAGE_SIZE);
}

void seeds_from_nodelist(const std::string& tag, const std::string& list) {
    // index pages: the entry pages an index of a part of this list would hold
    std::string part = piece(list, list.size() / 3, 12000);
    if (!part.empty()) seed("index_pages", tag + "-pages", userlist_pages(part, 12));
    // node texts: a piece of the list as every one of the four files
    for (std::size_t k = 0; k < 3; ++k) {
        std::string p = piece(list, list.size() * k / 3, 3000);
        if (!p.empty()) seed("node_text", tag + "-" + std::to_string(k), "\x07" + be32(0) + be32(60) + be32(400) + be32(0x10000000) + p);
    }
    // the node card: a piece of the list with its comment lines, a node text whole from it
    for (std::size_t k = 0; k < 3; ++k) {
        std::string p = piece(list, list.size() * k / 3, 4000);
        if (!p.empty())
            seed("node_card", tag + "-" + std::to_string(k),
                 be32(static_cast<std::uint32_t>(p.find(',') + 1)) + be16(2) + be16(250) + be16(12) + be16(0) + '\0' + p);
    }
    // records: single node texts
    int n = 0;
    for (const std::string& t : node_texts(piece(list, list.size() / 2, 6000), 8)) {
        std::string colours(default_colours.begin(), default_colours.end());
        std::string slot(SLOT_SIZE, '\0');
        slot.replace(NAME_AT, 10, "Some Sysop");
        slot.replace(ADDRESS_AT, 8, be16(1) + be16(106) + be16(1234) + be16(0));
        seed("record", tag + "-" + std::to_string(n), colours + slot + static_cast<char>(n * 5) + t);
        ++n;
    }
    // the text scans: phone and board texts over a piece of the list
    std::string scan = piece(list, list.size() / 4, 12000);
    if (!scan.empty()) {
        seed("text_search", tag + "-phone", std::string("\x00\x03", 2) + "555" + scan);
        seed("text_search", tag + "-board", std::string("\x01\x03", 2) + "BBS" + scan);
        seed("text_search", tag + "-stop", std::string("\x06\x01", 2) + "1" + scan);
    }
}


// A nodediff seed: the old list's length (two bytes), the old list, then the diff.
void seed_nodediff(const std::string& name, std::string_view old_list, std::string_view diff) {
    std::string bytes;
    bytes += static_cast<char>(old_list.size() >> 8 & 0xFF);
    bytes += static_cast<char>(old_list.size() & 0xFF);
    bytes.append(old_list).append(diff);
    seed("nodediff", name, bytes);
}

// A small list and the diffs that lead from it to next week's list: one changing only the first
// line, one that also deletes and adds a node, and ones refused for their CRC or their commands.
void nodediff_seeds() {
    std::string old_list = sample_nodelist(12, 7);
    std::size_t first_end = old_list.find('\n') + 1;
    std::string old_first = old_list.substr(0, first_end);
    std::string body = old_list.substr(first_end);
    if (!body.empty() && body.back() == '\x1A') body.pop_back();
    std::size_t old_lines = 0;
    for (char c : body) old_lines += c == '\n';
    auto new_first = [](std::string_view rest) {
        return ";A Sample Nodelist for Friday, January 3, 1997 -- Day number 003 : " +
               tools::crc_text(tools::nodelist_crc("x\r\n" + std::string(rest))) + "\r\n";
    };
    seed_nodediff("header-only", old_list,
                  old_first + "A1\r\n" + new_first(body) + "C" + std::to_string(old_lines) + "\r\n");
    // The last old line deleted and a node added in its place.
    std::size_t last_start = body.rfind('\n', body.size() - 2) + 1;
    std::string added = ",999,New_Node,Somewhere,New_Sysop,1-555-555-0199,9600,CM,IBN\r\n";
    std::string new_body = body.substr(0, last_start) + added;
    seed_nodediff("delete-add", old_list,
                  old_first + "A1\r\n" + new_first(new_body) + "C" + std::to_string(old_lines - 1) + "\r\nD1\r\nA1\r\n" + added);
    seed_nodediff("wrong-crc", old_list,
                  old_first + "A1\r\n;A Day number 003 : 00001\r\nC" + std::to_string(old_lines) + "\r\n");
    seed_nodediff("past-end", old_list, old_first + "A1\r\n" + new_first(body) + "C99999\r\n");
    seed_nodediff("no-command", old_list, old_first + "X3\r\n");
    seed_nodediff("other-list", old_list, ";A Another list : 12345\r\nC1\r\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: marlet-fuzz-seeds <out-dir> [real-nodelist-dir]\n");
        return 2;
    }
    out_root = argv[1];

    // --- QM.SYS ---
    for (const char* path : {"", "SET\\", "C:\\SET\\", "SET/", "NOWHERE\\"}) {
        QmSys cfg;
        cfg.nodelist_path = path;
        seed("qm_sys", std::string("path-") + (*path ? std::to_string(written) : "empty"), qm_sys_bytes(cfg));
    }
    {
        QmSys cfg;
        cfg.option_bits = 0;
        seed("qm_sys", "no-clock", qm_sys_bytes(cfg));
        seed("qm_sys", "short", qm_sys_bytes(cfg).substr(0, 6050));
        seed("qm_sys", "empty", "");
    }

    // --- the sample nodelist and the demo set ---
    const std::string sample = sample_nodelist(400, 3);
    seeds_from_nodelist("sample", sample);
    {
        ParsedList parsed = parse_nodelist(sample, 0, first_zone(sample));
        sort_index(parsed.entries);
        std::string pages = userlist_bytes(parsed.entries).substr(PAGE_SIZE);
        seed("index_pages", "sample-all", pages);
        seed("index_pages", "sample-one", pages.substr(0, PAGE_SIZE));
        seed("index_pages", "sample-odd", pages.substr(0, 2 * PAGE_SIZE + 100));
        seed("index_pages", "none", "");
    }
    {
        SetExtras x = mrl::test::demo_extras();
        std::vector<AddedNode> added;
        parse_added_text(*x.added, added);
        std::string qma = added_file_bytes(added);
        seed("node_text", "added", "\x04" + be32(0x01000000) + be32(0x01000001) + be32(1) + be32(2) + qma);
        seed("node_text", "private", "\x01" + be32(0x10000000) + be32(0x10000040) + be32(5) + be32(0) + *x.private_list);
        seed("node_text", "points", "\x02" + be32(0x20000000) + be32(0x20000010) + be32(5) + be32(0) + *x.point_list);
        seed("node_text", "absent", std::string("\x00", 1) + be32(0x01000000) + be32(0x10000000) + be32(0x20000000) + be32(3) + "x,y\r\n");
        // an added node's text and the widest address
        std::string colours(default_colours.begin(), default_colours.end());
        std::string slot(SLOT_SIZE, '\0');
        slot.replace(NAME_AT, NAME_SIZE, "FifteenCharsNam");
        slot.replace(ADDRESS_AT, 8, be16(65535) + be16(65535) + be16(65535) + be16(65535));
        slot[TYPE_AT] = static_cast<char>(255);
        seed("record", "widest", colours + slot + '\x1f' + "Added_Demo_BBS,Hamburg,Ada Lovelace,49-40-555-0100,19200");
        seed("record", "flags", colours + slot + '\x03' +
             "Big_Board,Town,Sysop_Name,1-555-0100,9600,CM,XA,V32B,V42B,MNP,MN,U,ABC,XYZ,HST,H96,PEP,MAX\r\n");
    }
    seeds_from_nodelist("crlf", crlf(sample));

    // --- template keys: the template number, then key words high byte first ---
    auto key_words = [](int t, std::initializer_list<unsigned> words) {
        std::string s(1, static_cast<char>(t));
        for (unsigned w : words) s += be16(w);
        return s;
    };
    auto typed = [&](int t, const std::string& text) {
        std::string s(1, static_cast<char>(t));
        for (char c : text) s += be16(static_cast<unsigned char>(c));
        return s + be16(keys::Enter);
    };
    seed("template", "node", typed(0, "250/12"));
    seed("template", "net", typed(1, "1234567890"));
    seed("template", "phone", typed(2, "1-555-(12) 3456789012"));
    seed("template", "board", typed(3, "oLD tOWN_board-x.y/z"));
    seed("template", "name", typed(4, "jOHN smith with a very long name indeed"));
    seed("template", "backspace", key_words(4, {keys::Backspace, keys::Backspace, 0x1E61, keys::Backspace,
                                                keys::Backspace, 0x3062, keys::Enter}));
    seed("template", "esc", key_words(3, {0x1E61, keys::Esc}));
    seed("template", "function-keys", key_words(0, {keys::F1, keys::Up, 0x0231, keys::Del, keys::Enter}));

    // --- terminal bytes: a flags byte (0x80 repeated into a paste, 0x40 long parts, 1 not UTF-8), a
    // seed for the parts, then the bytes ---
    seed("key_decoder", "vt100-keypad", std::string("\x00\x05") + "\033Op\033Ox\033Ow\033On\033OM\033Ok\033Om");
    seed("key_decoder", "shifted", std::string("\x00\x07") + "\033[1;2A\033[5;2~\033[1;2H\033[6;5~\033[1;2P");
    seed("key_decoder", "unknown", std::string("\x00\x09") + "\033[99~\033[?1;2c\033[<0;10;5M\033[1;");
    seed("key_decoder", "esc-alt", std::string("\x00\x0B") + "\033\033x\033[\033O\0331x\033");
    seed("key_decoder", "linux", std::string("\x00\x0D") + "\033[[A\033[[E\033[25~\033[1~");
    seed("key_decoder", "utf8", std::string("\x00\x0F") + "\xC3\xA9\xE2\x82\xAC\xC3");
    seed("key_decoder", "latin1", std::string("\x01\x11") + "\xE9\xC4\x80\xFF");
    seed("key_decoder", "esc-burst", std::string("\x80\x13") + "\033");
    seed("key_decoder", "paste-burst", std::string("\xC0\x15") + "\033[Ax+\033");

    // --- nodediffs ---
    nodediff_seeds();

    // --- the text scans over the sample ---
    seed("text_search", "empty-text", std::string("\x00\x00", 2) + piece(sample, 0, 4000));
    seed("text_search", "ctrl-z", std::string("\x01\x01", 2) + "B" + piece(sample, 0, 2000) + "\x1a" + piece(sample, 5000, 2000));
    seed("text_search", "long-line", std::string("\x00\x02", 2) + "55" + ",1," + std::string(300, 'x') + ",555\r\n");

    // --- real nodelists ---
    if (argc > 2) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(argv[2], ec)) {
            std::string name = e.path().filename().string();
            if (!e.is_regular_file() || name.find("README") == 0) continue;
            seeds_from_nodelist("real-" + name, read_all(e.path()));
        }
    }
    std::printf("%d seeds in %s\n", written, argv[1]);
    return 0;
}
