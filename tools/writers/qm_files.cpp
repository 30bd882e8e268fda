// The file writers and the set builder. Offsets into the raw nodelist are computed on the bytes
// exactly as stored (CR LF and all), since the program seeks to them in its text streams.
#include "qm_files.h"

#include "lib/archive_input.h"
#include "lib/bounded_input.h"
#include "lib/list_header.h"
#include "lib/nodediff.h"
#include "lib/set_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/text.h"
#include "tables/colour_set.h"

namespace qmfiles {

namespace fs = std::filesystem;

// The program's own default, so that a set written here and a short QM.SYS look alike.
const ColourSet default_colours = mrl::DEFAULT_COLOURS;
// Two headers each count the colours. If they ever differ the build stops here, because
// qm_sys_bytes copies COLOURS bytes out of such a table.
static_assert(COLOURS == static_cast<std::size_t>(mrl::COLOURS));

// The order is part of the stored format: an added node's record keeps the position in this table,
// counted from 1, so "300" is 3 and "9600" is 7. Inserting or moving an entry would change the
// meaning of files already written.
const std::array<const char*, 11> added_bauds = {"30",   "110",   "300",   "1200",  "1275",  "2400",
                                                 "9600", "19200", "38400", "56800", "115200"};

namespace {

// Overwrites four bytes that must already be there, lowest byte first: 0x1234 becomes 34 12 00 00.
void put_le32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Highest byte first, the other way round from put_le32: 280 (0x0118) becomes 01 18. An index slot
// uses both orders, so the two are not interchangeable.
void put_be16(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

// Copies `text` into a field of `size` bytes, NUL-padded; returns the length kept.
std::size_t put_text(std::string& s, std::size_t at, std::size_t size, std::string_view text) {
    // Longer text is cut to the field. The padding is not written here: it is there because
    // callers start from a buffer filled with NULs, and replacing n bytes by n bytes leaves the
    // buffer's size as it was.
    std::size_t n = std::min(size, text.size());
    s.replace(at, n, text.substr(0, n));
    return n;
}

// Empty fields are kept, so "a,,b" gives three and an empty line gives one empty field; fields[0]
// therefore exists for every line. The views point into the line and must not outlive its bytes.
std::vector<std::string_view> split_commas(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    for (;;) {
        std::size_t comma = line.find(',', pos);
        if (comma == std::string_view::npos) {
            fields.push_back(line.substr(pos));
            return fields;
        }
        fields.push_back(line.substr(pos, comma - pos));
        pos = comma + 1;
    }
}

// Takes off spaces and tabs and nothing else. Text made of blanks alone comes back empty, so
// callers test for that before they look at the first character.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A decimal number 0-65535 with nothing else around it.
bool parse_u16(std::string_view s, std::uint16_t& out) {
    // Five digits at most keep v at 99999 or less, so it cannot overflow before the range check:
    // "65536" fails there, "000001" fails here by its length. On failure `out` is left as it was.
    if (s.empty() || s.size() > 5) return false;
    unsigned v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 0xFFFF) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
}

// "zone:net/node" or "zone:net/node.point".
bool parse_address(std::string_view s, Address& a, bool allow_point) {
    std::size_t colon = s.find(':'), slash = s.find('/');
    if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return false;
    // The dot is looked for after the slash, so one further left ends up in the zone or net and
    // fails as a number.
    std::size_t dot = s.find('.', slash);
    if (dot != std::string_view::npos && !allow_point) return false;
    std::string_view node = s.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos : dot - slash - 1);
    // Cleared first, so that an address without a point gets point 0: "2:280/5" is 2:280/5.0. When
    // a later part is bad the earlier ones are already filled in, so `a` means something only
    // after true.
    a = {};
    return parse_u16(s.substr(0, colon), a.zone) && parse_u16(s.substr(colon + 1, slash - colon - 1), a.net) &&
           parse_u16(node, a.node) && (dot == std::string_view::npos || parse_u16(s.substr(dot + 1), a.point));
}

// Pairs the first field of a nodelist line with the type byte its index entry gets.
struct Keyword {
    const char* name;
    std::uint8_t type;
};
// The empty name stands for an ordinary node, whose line begins with a comma (",5,..."). Boss is
// not here because parse_nodelist handles it apart, as a line that makes no entry.
constexpr Keyword keywords[] = {
    {"", TYPE_NODE},      {"Zone", TYPE_ZONE}, {"Region", TYPE_REGION}, {"Host", TYPE_HOST}, {"Hub", TYPE_HUB},
    {"Pvt", TYPE_PVT},    {"Hold", TYPE_HOLD}, {"Down", TYPE_DOWN},     {"Point", TYPE_POINT},
};

// Calls f(line_start, line_number, line) for each line of tools::TextLines (up to a Ctrl-Z,
// without its CR LF); line numbers count from 1.
template <class F>
void for_each_line(std::string_view bytes, F f) {
    // `start` is moved to lines.pos after f has run, so f sees the offset of its own line and not
    // of the next. f cannot end the loop: returning from it just goes on to the next line.
    tools::TextLines lines{bytes};
    std::size_t number = 0, start = 0;
    for (std::string_view line; lines.next(line); start = lines.pos) f(start, ++number, line);
}

// The old count is tested before it goes up, so the line number is kept for the first skipped line
// alone.
void note_skipped(ParsedList& list, std::size_t line) {
    if (list.skipped++ == 0) list.first_skipped_line = line;
}

// The limit of each input and what it is the limit of, for the message that refuses it.
struct InputLimit {
    // `size` is `bytes` put in words for the message. The two are separate values, so a changed
    // limit needs both changed.
    std::uint64_t bytes;
    const char* size;
    const char* what;
};
constexpr InputLimit nodelist_limit{RAW_LIMIT, "16 MiB", "an index entry can point into"};
constexpr InputLimit private_limit{PRIVATE_LIMIT, "256 MiB", "a private net list may hold"};
constexpr InputLimit point_limit{POINT_LIMIT, "256 MiB", "a point list may hold"};
constexpr InputLimit added_limit{ADDED_TEXT_LIMIT, "16 MiB", "an added-nodes file may hold"};

// `how` is the middle of the sentence, without spaces around it: "is 20000000 bytes" gives
// "NODELIST.003 is 20000000 bytes, past the 16 MiB (16777216 bytes) an index entry can point into;
// nothing written".
std::string past_limit(const std::string& name, const std::string& how, const InputLimit& limit) {
    return name + " " + how + ", past the " + limit.size + " (" + std::to_string(limit.bytes) + " bytes) " + limit.what +
           "; nothing written";
}

// How a list's lines end, up to its Ctrl-Z. marlet reads lines ending in LF or CR LF: a line
// that ends in a CR alone runs on into the next, for the index as for the searches, so the
// nodes after that CR would be in neither.
struct LineEnds {
    std::size_t lf = 0;        // LF, after a CR or not
    std::size_t cr_alone = 0;  // a CR followed by neither CR nor LF (CR CR LF ends one line)
};

// Counts without splitting: "a CR CR LF b CR c LF" gives lf 2 and cr_alone 1. A CR as the very
// last byte, or right before the Ctrl-Z, counts as alone.
LineEnds line_ends(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    LineEnds ends;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++ends.lf;
        else if (bytes[i] == '\r' && (i + 1 == bytes.size() || (bytes[i + 1] != '\r' && bytes[i + 1] != '\n')))
            ++ends.cr_alone;
    }
    return ends;
}

}  // namespace

// --- pieces ---

std::string qm_sys_bytes(const QmSys& cfg) {
    // Starting from NULs leaves every byte not set below at zero. The path may use one byte less
    // than the room left, so a NUL still ends it when it is cut.
    std::string s(QM_SYS_SIZE, '\0');
    for (std::size_t i = 0; i < COLOURS; ++i) s[COLOUR_TABLE_AT + i] = static_cast<char>(cfg.colours[i]);
    s[OPTION_BITS_AT] = static_cast<char>(cfg.option_bits);
    put_text(s, NODELIST_PATH_AT, QM_SYS_SIZE - NODELIST_PATH_AT - 1, cfg.nodelist_path);
    return s;
}

// Puts the last word first, the order the index is sorted in: "John_Q_Public" becomes "Public John
// Q". Runs of underscores or blanks count as one, and a field of nothing else gives an empty name.
// The cut to NAME_SIZE comes after the reordering, so a long name loses its given names first.
std::string stored_sysop_name(std::string_view sysop_field) {
    std::string text(sysop_field);
    std::replace(text.begin(), text.end(), '_', ' ');
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    std::string name;
    if (!words.empty()) {
        name = words.back();
        for (std::size_t i = 0; i + 1 < words.size(); ++i) name += " " + words[i];
    }
    if (name.size() > NAME_SIZE) name.resize(NAME_SIZE);
    return name;
}

// Compares no more of the name than a slot stores, so that the order agrees with what is in the
// file.
bool index_less(const IndexEntry& a, const IndexEntry& b) {
    std::string_view x = std::string_view(a.name).substr(0, NAME_SIZE);
    std::string_view y = std::string_view(b.name).substr(0, NAME_SIZE);
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        // Names compare upper-cased, as the program's own searches fold them.
        auto cx = static_cast<unsigned char>(ascii_upper(x[i])), cy = static_cast<unsigned char>(ascii_upper(y[i]));
        // Compared as unsigned, so letters above 0x7F sort after ASCII whether or not char is
        // signed.
        if (cx != cy) return cx < cy;
    }
    // One name is the beginning of the other, and the shorter goes first: "Smith" before "Smith
    // John". Equal names are ordered by address.
    if (x.size() != y.size()) return x.size() < y.size();
    return a.address < b.address;
}

// Stable, so entries equal in both name and address keep the order they were read in: nodelist,
// private list, point list, added nodes.
void sort_index(std::vector<IndexEntry>& entries) { std::stable_sort(entries.begin(), entries.end(), index_less); }

// Page 0 is the header and holds the page size; entries fill the pages after it in the order
// given. Nothing is sorted here, so the caller must have run sort_index first.
std::string userlist_bytes(const std::vector<IndexEntry>& entries) {
    std::size_t pages = entry_pages(entries.size());
    std::string s((pages + 1) * PAGE_SIZE, '\0');
    put_le32(s, PAGE_SIZE_AT, static_cast<std::uint32_t>(PAGE_SIZE));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries 0 to SLOTS-1 go on page 1, entry SLOTS is the first slot of page 2. Slots left
        // over on the last page stay NUL.
        std::size_t page = i / SLOTS + 1;
        std::size_t at = page * PAGE_SIZE + SLOTS_AT + (i % SLOTS) * SLOT_SIZE;
        const IndexEntry& e = entries[i];
        put_le32(s, at, e.node_ref);
        put_text(s, at + NAME_AT, NAME_SIZE, e.name);
        put_be16(s, at + ADDRESS_AT, e.address.zone);
        put_be16(s, at + ADDRESS_AT + 2, e.address.net);
        put_be16(s, at + ADDRESS_AT + 4, e.address.node);
        put_be16(s, at + ADDRESS_AT + 6, e.address.point);
        s[at + TYPE_AT] = static_cast<char>(e.type);
    }
    // Each page refers back to the one before it: page 1 to 0, page 2 to 1.
    for (std::size_t page = 1; page <= pages; ++page)
        put_le32(s, page * PAGE_SIZE + BACK_REF_AT, static_cast<std::uint32_t>(page - 1));
    return s;
}

// Counted from 1, which leaves 0 to mean that the rate is not in the table. The text must match
// exactly: "9600" gives 7, "09600" gives 0.
unsigned added_baud_index(std::string_view name) {
    for (std::size_t i = 0; i < added_bauds.size(); ++i)
        if (name == added_bauds[i]) return static_cast<unsigned>(i + 1);
    return 0;
}

// The record does not hold the node's address. That is in the index alone, in the entry whose
// node_ref gives this record's number.
std::string added_record_bytes(const AddedNode& node) {
    std::string r(ADDED_RECORD_SIZE, '\0');
    r[ADDED_BAUD_AT] = static_cast<char>(node.baud_index);
    // A field is a length byte and then its text, so "ABC" is stored as 3, A, B, C and NULs up to
    // `size`. The text starts at + 1, so a field takes size + 1 bytes in the record.
    auto field = [&r](std::size_t at, std::size_t size, const std::string& text) {
        r[at] = static_cast<char>(put_text(r, at + 1, size, text));
    };
    field(ADDED_SYSTEM_AT, ADDED_SYSTEM_SIZE, node.system);
    field(ADDED_PHONE_AT, ADDED_PHONE_SIZE, node.phone);
    field(ADDED_PLACE_AT, ADDED_PLACE_SIZE, node.place);
    field(ADDED_SYSOP_AT, ADDED_SYSOP_SIZE, node.sysop);
    return r;
}

// Records are all one size and laid end to end, so record i starts at i * ADDED_RECORD_SIZE. The
// order must stay that of parse_added_text, whose index entries count records by it.
std::string added_file_bytes(const std::vector<AddedNode>& nodes) {
    std::string s;
    for (const auto& n : nodes) s += added_record_bytes(n);
    return s;
}

std::string text_list_bytes(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

std::string nodelist_qmx_bytes() {
    // The program only proves that this file exists; a marker line says who wrote it.
    return "; NODELIST.QMX written by marlet-mkindex\r\n";
}

// Adds a CR where an LF has none before it and leaves CR LF alone, so a second pass changes
// nothing. The extra sixteenth reserved is just room to grow, not a limit.
std::string crlf(std::string_view text) {
    std::string s;
    s.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) s += '\r';
        s += text[i];
    }
    return s;
}

// --- parsing ---

std::uint16_t first_zone(std::string_view bytes) {
    std::uint16_t zone = 0;
    bool found = false;
    for_each_line(bytes, [&](std::size_t, std::size_t, std::string_view line) {
        if (found) return;
        auto fields = split_commas(line);
        if (fields.size() >= 2 && ascii_same_nocase(fields[0], "Zone") && parse_u16(fields[1], zone) && zone != 0)
            found = true;
    });
    // `found` decides and not `zone`, since a "Zone,0" line is parsed into `zone` but does not
    // count. A list without a usable Zone line is taken as zone 1.
    return found ? zone : 1;
}

// `at` carries zone, net and node from line to line: after "Zone,2" it is 2:2/0, after "Host,280"
// 2:280/0, after ",5" 2:280/5. start_zone holds until the first Zone line, which a private or
// point list may lack. ref_base is added to each offset to tell which file an entry points into.
ParsedList parse_nodelist(std::string_view bytes, std::uint32_t ref_base, std::uint16_t start_zone, bool names) {
    ParsedList list;
    Address at{start_zone, 0, 0, 0};
    bool boss = false;  // after a Boss line every entry is a point of that node
    for_each_line(bytes, [&](std::size_t start, std::size_t number, std::string_view line) {
        if (line.empty() || line[0] == ';') return;
        auto fields = split_commas(line);
        // Tested before the keyword table because a Boss line has fewer than seven fields. It
        // makes no entry, but sets the node that the lines after it are points of, until a Zone,
        // Region or Host line: after "Boss,2:280/5" a line ",1,..." is 2:280/5.1.
        if (ascii_same_nocase(fields[0], "Boss")) {
            Address a;
            if (fields.size() < 2 || !parse_address(trim(fields[1]), a, false)) return note_skipped(list, number);
            at = a;
            boss = true;
            return;
        }
        const Keyword* kw = nullptr;
        for (const auto& k : keywords)
            if (ascii_same_nocase(fields[0], k.name)) kw = &k;
        std::uint16_t n = 0;
        // The seven fields also cover fields[4] below. The number is not trimmed, so one with a
        // blank beside it is skipped and counted.
        if (!kw || fields.size() < 7 || !parse_u16(fields[1], n)) return note_skipped(list, number);

        IndexEntry e;
        e.type = kw->type;
        switch (kw->type) {
        case TYPE_ZONE:
            // A zone's own entry has the zone number as its net too, so "Zone,2" is 2:2/0.
            at = {n, n, 0, 0};
            boss = false;
            break;
        case TYPE_REGION:
        case TYPE_HOST:
            at = {at.zone, n, 0, 0};
            boss = false;
            break;
        // A Point line leaves `at` alone, so several in a row all belong to the node above them.
        case TYPE_POINT:
            break;
        default:
            // Under a Boss the number is a point's and must not replace the node's. Otherwise Hub,
            // Pvt, Hold, Down and plain lines all set the node within the current net.
            if (!boss) at.node = n;
            break;
        }
        e.address = at;
        if (kw->type == TYPE_POINT || boss) {
            e.address.point = n;
            // Just the plain entries change type; a Pvt, Hold or Down line under a Boss keeps its
            // own.
            if (kw->type == TYPE_NODE) e.type = TYPE_POINT;
        }
        // Points at the byte after the second comma, where the third field starts. For ",5,Name"
        // at offset 100 that is 100 + 0 + 1 + 1 + 1 = 103, the N. The sum is right only while the
        // fields are untrimmed and the file is stored byte for byte as it was parsed.
        e.node_ref = ref_base + static_cast<std::uint32_t>(start + fields[0].size() + 1 + fields[1].size() + 1);
        if (names) e.name = stored_sysop_name(fields[4]);
        list.entries.push_back(std::move(e));
    });
    return list;
}

// A line is address, system, place, sysop, phone, baud. A refused line goes into neither `nodes`
// nor the entries, which keeps the two in step.
ParsedList parse_added_text(std::string_view text, std::vector<AddedNode>& nodes) {
    ParsedList list;
    nodes.clear();
    for_each_line(text, [&](std::size_t, std::size_t number, std::string_view line) {
        if (trim(line).empty() || trim(line)[0] == ';') return;
        auto fields = split_commas(line);
        // Trimming does no harm here, as these entries refer to a record number and not to an
        // offset in the text.
        for (auto& f : fields) f = trim(f);
        AddedNode node;
        if (fields.size() != 6 || !parse_address(fields[0], node.address, true)) return note_skipped(list, number);
        unsigned baud = added_baud_index(fields[5]);
        // Text too long for its field refuses the whole line, where put_text would have cut it
        // without a word.
        if (baud == 0 || fields[1].size() > ADDED_SYSTEM_SIZE || fields[2].size() > ADDED_PLACE_SIZE ||
            fields[3].size() > ADDED_SYSOP_SIZE || fields[4].size() > ADDED_PHONE_SIZE)
            return note_skipped(list, number);
        node.baud_index = static_cast<std::uint8_t>(baud);
        node.system = fields[1];
        node.place = fields[2];
        node.sysop = fields[3];
        node.phone = fields[4];
        IndexEntry e;
        // Taken before the node is pushed, so nodes.size() is the number this record is about to
        // get: the first is ADDED_BASE + 0.
        e.node_ref = ADDED_BASE + static_cast<std::uint32_t>(nodes.size());
        e.name = stored_sysop_name(node.sysop);
        e.address = node.address;
        e.type = node.address.point ? TYPE_POINT : TYPE_NODE;
        list.entries.push_back(std::move(e));
        nodes.push_back(std::move(node));
    });
    return list;
}

// --- the whole set ---

bool write_file(const std::string& path, std::string_view bytes, std::string& error) {
    // Binary mode, so no line end is translated on the way out. An existing file is emptied at
    // once; the files of a set do not come this way but go through tools::write_set_files.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Kept now, because fclose may change errno. fclose is checked as well, since buffered bytes
    // may not reach the disk, or fail to, until then.
    int err = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) error = "cannot write " + path + ": " + std::strerror(err);
    return ok;
}

unsigned nodelist_number_for(std::string_view file_name) {
    std::size_t slash = file_name.rfind('/');
    if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
    std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return 1;
    std::string_view ext = file_name.substr(dot + 1);
    if (ext.empty() || ext.size() > 3 || !std::all_of(ext.begin(), ext.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 1;
    // At most three digits get here, so stoul cannot throw: "lists/NODELIST.003" gives 3. ".000",
    // a longer extension or one with a letter gives 1.
    unsigned n = static_cast<unsigned>(std::stoul(std::string(ext)));
    return n >= 1 && n <= 999 ? n : 1;
}

// Checks every input, parses and sorts, builds all the files in memory and only then hands them
// over in one request. A refusal before that point leaves the directory untouched. The summary is
// cleared first, so a caller's own warnings must be added afterwards.
bool write_set(const std::string& out_dir, std::string_view nodelist, const SetExtras& extras, bool force,
               SetSummary& summary, std::string& error) {
    summary = {};
    if (out_dir.empty()) {
        error = "no output directory given";
        return false;
    }
    const auto& names = extras.names;
    // Views and references, no copies: they point into the arguments and the constants above,
    // which outlast the loop. A list that was not given has no bytes and is passed over.
    struct Given {
        std::optional<std::string_view> bytes;
        const std::string& name;
        const InputLimit& limit;
    };
    const Given given[] = {
        {nodelist, names.nodelist, nodelist_limit},
        {extras.private_list, names.private_list, private_limit},
        {extras.point_list, names.point_list, point_limit},
        {extras.added, names.added, added_limit},
    };
    for (const auto& g : given) {
        if (!g.bytes) continue;
        if (g.bytes->size() > g.limit.bytes) {
            error = past_limit(g.name, "is " + std::to_string(g.bytes->size()) + " bytes", g.limit);
            return false;
        }
        // Refused when that is how its lines end, mostly or all; a few such CRs (a stray one in a
        // field) leave the list usable and are warned about.
        const LineEnds ends = line_ends(*g.bytes);
        if (ends.cr_alone > 0 && ends.lf == 0) {
            error = g.name + ": its lines end in CR alone, with no LF, and marlet reads lines that end in LF or CR LF; "
                             "convert it (tr '\\r' '\\n') and run again; nothing written";
            return false;
        }
        // Equal counts still pass with a warning: 5 CR alone to 5 LF is accepted, 6 to 5 is
        // refused.
        if (ends.cr_alone > ends.lf) {
            error = g.name + ": " + std::to_string(ends.cr_alone) + " of its lines end in CR alone and " +
                    std::to_string(ends.lf) + " in LF, and marlet reads lines that end in LF or CR LF; "
                    "convert it (tr '\\r' '\\n') and run again; nothing written";
            return false;
        }
        if (ends.cr_alone > 0)
            summary.warnings.push_back(g.name + ": " + std::to_string(ends.cr_alone) +
                                       (ends.cr_alone == 1 ? " line ends" : " lines end") +
                                       " in CR alone; marlet reads on to the next LF, so what follows such a CR "
                                       "on its line is not indexed");
    }
    // Keeps the number within the three digits of the file name made from it below.
    if (extras.nodelist_number < 1 || extras.nodelist_number > 999) {
        error = "the nodelist number must be from 1 to 999";
        return false;
    }

    // Parse everything before anything is written.
    std::uint16_t zone = first_zone(nodelist);
    std::vector<IndexEntry> entries;
    // Skipped lines are added up over all inputs, but first_skipped names just the first input
    // that had one. It must therefore be set before the total goes up.
    auto take = [&](ParsedList&& list, const std::string& input, std::size_t& count) {
        count = list.entries.size();
        if (list.skipped && summary.skipped == 0)
            summary.first_skipped = input + " line " + std::to_string(list.first_skipped_line);
        summary.skipped += list.skipped;
        for (auto& e : list.entries) entries.push_back(std::move(e));
    };
    // The base is 0, so an entry's reference is its plain offset in NODELIST.nnn. The other lists
    // get the same starting zone, taken from this list.
    take(parse_nodelist(nodelist, 0, zone), names.nodelist, summary.raw_nodes);
    if (extras.private_list)
        take(parse_nodelist(*extras.private_list, PRIVATE_BASE, zone), names.private_list, summary.private_nodes);
    if (extras.point_list)
        take(parse_nodelist(*extras.point_list, POINT_BASE, zone), names.point_list, summary.point_nodes);
    std::vector<AddedNode> added;
    if (extras.added) take(parse_added_text(*extras.added, added), names.added, summary.added_nodes);
    if (entries.empty()) {
        error = "no node lines found; nothing written";
        return false;
    }
    sort_index(entries);
    summary.nodes = entries.size();
    summary.pages = entry_pages(entries.size());

    QmSys cfg;
    cfg.colours = extras.colours;
    cfg.option_bits = extras.option_bits;
    if (extras.nodelist_path) {
        cfg.nodelist_path = *extras.nodelist_path;
    } else {
        // With no path given, QM.SYS gets the absolute form of out_dir ending in a slash:
        // "sets/now" run from /home becomes /home/sets/now/. A path given in extras is used as it
        // stands.
        cfg.nodelist_path = fs::absolute(out_dir).lexically_normal().string();
        if (cfg.nodelist_path.empty() || cfg.nodelist_path.back() != '/') cfg.nodelist_path += '/';
    }
    // A warning and not a refusal: the set is still written.
    if (cfg.nodelist_path.size() > NODELIST_PATH_FITS)
        summary.warnings.push_back("the directory name " + cfg.nodelist_path + " has " +
                                   std::to_string(cfg.nodelist_path.size()) + " characters; marlet's file names hold " +
                                   std::to_string(NODELIST_PATH_FITS) + " at most");

    char nnn[16];
    std::snprintf(nnn, sizeof nnn, "NODELIST.%03u", extras.nodelist_number);
    // The nodelist goes in unchanged, since the index offsets count its bytes as they are.
    std::vector<std::pair<std::string, std::string>> files = {
        {nnn, std::string(nodelist)},
        {"USERLIST.QMX", userlist_bytes(entries)},
        {"NODELIST.QMX", nodelist_qmx_bytes()},
    };
    if (extras.private_list) files.emplace_back("QMNET.PVT", *extras.private_list);
    if (extras.point_list) files.emplace_back("QMPOINT.PVT", *extras.point_list);
    // The added nodes are stored as binary records and not as the text they came in. Lines that
    // were skipped are therefore not in the set.
    if (extras.added) files.emplace_back("NODELIST.QMA", added_file_bytes(added));
    files.emplace_back("QM.SYS", qm_sys_bytes(cfg));

    tools::SetRequest request;
    request.dir = out_dir;
    for (auto& [name, bytes] : files) {
        // `force` is passed on name by name, so it covers the files of this request and no others.
        // The name is copied because the next line needs it too.
        if (force) request.may_replace.push_back(name);
        request.files.push_back({name, std::move(bytes)});
    }
    request.refusal_hint = extras.refusal_hint;
    request.lock_held = extras.lock_held;
    tools::SetResult result = tools::write_set_files(request);
    summary.written = result.written;
    summary.removed = result.removed;
    for (auto& n : result.notes) summary.warnings.push_back(std::move(n));
    if (!result.ok) error = result.error;
    return result.ok;
}

// Reads and unpacks the inputs, checks their CRCs and leaves the rest to write_set. It stops at
// the first input that fails, before anything is written.
bool build_set(const SetOptions& options, SetSummary& summary, std::string& error) {
    summary = {};
    // Each input is read only up to its limit, so a pipe or a huge sparse file is refused
    // without filling the memory.
    auto read = [&](const std::string& file, const InputLimit& limit, std::string& into) {
        tools::Input in = tools::read_input(file, limit.bytes);
        if (in.status == tools::InputStatus::too_big) error = past_limit(file, in.what, limit);
        if (in.status == tools::InputStatus::failed) error = in.what;
        into = std::move(in.bytes);
        return in.status == tools::InputStatus::ok;
    };
    // Lists may come archived, as they are distributed, and carry their CRC in their header.
    std::vector<std::string> crc_warnings;
    auto read_list = [&](const std::string& file, const InputLimit& limit, tools::ListInput& in) {
        bool too_big = false;
        if (!tools::read_list_input(file, limit.bytes, in, too_big, error)) {
            if (too_big) error = past_limit(file, error, limit);
            return false;
        }
        // A wrong CRC is a refusal under `strict` and otherwise a warning. This covers the private
        // and point lists as well; the added-nodes file goes through `read` and has no such check.
        if (std::string problem = tools::crc_mismatch(tools::input_name(in), in.bytes); !problem.empty()) {
            if (options.strict) {
                error = problem + "; refused (--strict), nothing written";
                return false;
            }
            crc_warnings.push_back(problem);
        }
        return true;
    };
    SetExtras extras;
    // Filled by position, so the order must stay that of the names' members. The names of lists
    // are replaced below by what input_name gives once they are read.
    extras.names = {options.nodelist_file, options.private_file, options.points_file, options.added_file};
    tools::ListInput list;
    if (!read_list(options.nodelist_file, nodelist_limit, list)) return false;
    extras.nodelist_number = tools::list_number(list);
    extras.names.nodelist = tools::input_name(list);
    auto optional_list = [&](const std::string& file, const InputLimit& limit, std::optional<std::string>& into,
                             std::string& name) {
        // No file name means no such list, and `into` stays unset. That differs from an empty
        // file, which is set and gets its file in the set.
        if (file.empty()) return true;
        tools::ListInput in;
        if (!read_list(file, limit, in)) return false;
        name = tools::input_name(in);
        into = std::move(in.bytes);
        return true;
    };
    if (!optional_list(options.private_file, private_limit, extras.private_list, extras.names.private_list) ||
        !optional_list(options.points_file, point_limit, extras.point_list, extras.names.point_list))
        return false;
    if (!options.added_file.empty()) {
        std::string bytes;
        if (!read(options.added_file, added_limit, bytes)) return false;
        extras.added = std::move(bytes);
    }
    bool ok = write_set(options.out_dir, list.bytes, extras, options.force, summary, error);
    // Added now because write_set clears the summary as it starts. They go in front, and also when
    // write_set failed.
    summary.warnings.insert(summary.warnings.begin(), crc_warnings.begin(), crc_warnings.end());
    return ok;
}

// Runs with force on, so files of the same names may be replaced. Either pointer may be null; one
// that is given is overwritten on success and failure alike, the error then being empty on
// success.
bool write_set_from_text(const std::string& dir, std::string_view nodelist, const SetExtras& extras,
                         SetSummary* summary, std::string* error) {
    SetSummary s;
    std::string e;
    bool ok = write_set(dir, nodelist, extras, true, s, e);
    if (summary) *summary = s;
    if (error) *error = e;
    return ok;
}

}  // namespace qmfiles
