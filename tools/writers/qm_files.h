// Writers of the mail front-end's nodelist files (QM.SYS, USERLIST.QMX, NODELIST.QMA, the
// private text lists, NODELIST.QMX), the parser of nodelist-format text, and the builder of a
// whole browsable set from a raw nodelist. marlet-mkindex is a thin command line over
// build_set(); the tests write their fixtures with write_set_from_text() and the pieces below.
//
// Every byte string here is the exact content of a file.
#pragma once
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmfiles {

// --- QM.SYS: 9752 bytes; three fields are used, every other byte is zero ---
constexpr std::size_t QM_SYS_SIZE = 9752;
constexpr std::size_t COLOUR_TABLE_AT = 2056;
constexpr std::size_t COLOURS = 13;
constexpr std::size_t OPTION_BITS_AT = 2235;
constexpr std::uint8_t OPTION_CLOCK = 0x08;     // bit 3: the clock is shown
constexpr std::size_t NODELIST_PATH_AT = 6047;  // NUL-terminated directory, ending in a separator
constexpr std::size_t NODELIST_PATH_FITS = 67;  // longest path whose full file names fit 80 bytes

using ColourSet = std::array<std::uint8_t, COLOURS>;
// The program's default colour set (the blue PC scheme).
extern const ColourSet default_colours;

struct QmSys {
    ColourSet colours = default_colours;
    std::uint8_t option_bits = OPTION_CLOCK;
    std::string nodelist_path;  // stored as given; cut to what the 9752 bytes can hold
};
std::string qm_sys_bytes(const QmSys& cfg);

// --- USERLIST.QMX: pages of 1061 bytes; page 0 the header, then 32 slots of 33 bytes a page ---
constexpr std::size_t PAGE_SIZE = 1061;
constexpr std::size_t PAGE_SIZE_AT = 12;  // in the header page, 32-bit little-endian
constexpr std::size_t BACK_REF_AT = 1;    // in an entry page, 32-bit little-endian
constexpr std::size_t SLOTS_AT = 5;
constexpr std::size_t SLOTS = 32;
constexpr std::size_t SLOT_SIZE = 33;
// Within a slot: node_ref 0-3 (little-endian), 4-8 zero, name 9-23 (NUL-padded, no NUL when 15
// long), zone/net/node/point 24-31 (16-bit, high byte first), type 32.
constexpr std::size_t NAME_AT = 9;
constexpr std::size_t NAME_SIZE = 15;
constexpr std::size_t ADDRESS_AT = 24;
constexpr std::size_t TYPE_AT = 32;

// node_ref ranges: the raw nodelist below ADDED_BASE (so it may be at most 16 MiB), then
// NODELIST.QMA record numbers, QMNET.PVT offsets, QMPOINT.PVT offsets.
constexpr std::uint32_t RAW_LIMIT = 0x01000000;
constexpr std::uint32_t ADDED_BASE = 0x01000000;
constexpr std::uint32_t PRIVATE_BASE = 0x10000000;
constexpr std::uint32_t POINT_BASE = 0x20000000;
// The longest inputs a set is made from: the nodelist as above, the private and point lists
// within their node_ref ranges, the added-nodes text form within a sane size.
constexpr std::uint32_t PRIVATE_LIMIT = POINT_BASE - PRIVATE_BASE;  // 256 MiB
constexpr std::uint32_t POINT_LIMIT = 0x10000000;                   // 256 MiB
constexpr std::uint32_t ADDED_TEXT_LIMIT = 0x01000000;              // 16 MiB

// Node types as the type byte holds them.
enum NodeType : std::uint8_t {
    TYPE_NODE = 0, TYPE_ZONE = 1, TYPE_REGION = 2, TYPE_HOST = 3, TYPE_HUB = 4,
    TYPE_PVT = 5, TYPE_HOLD = 6, TYPE_DOWN = 7, TYPE_POINT = 9,
};

struct Address {
    std::uint16_t zone = 0, net = 0, node = 0, point = 0;
    auto operator<=>(const Address&) const = default;
};

struct IndexEntry {
    std::uint32_t node_ref = 0;
    std::string name;  // the stored sysop name; only the first 15 bytes are written
    Address address;
    std::uint8_t type = TYPE_NODE;
};

// The sysop name as the index stores it: underscores as blanks, the last word moved to the
// front, case kept, cut to 15 characters ("John_Smith" -> "Smith John").
std::string stored_sysop_name(std::string_view sysop_field);

// Index order: stored names (first 15 bytes) compared without regard to ASCII case (letters
// upper-cased, bytes unsigned), ties by address; sort_index keeps the given order among equals.
bool index_less(const IndexEntry& a, const IndexEntry& b);
void sort_index(std::vector<IndexEntry>& entries);

// The header page and the entry pages holding `entries` in the order given; the unused slots of
// the last page are all zero. Page p's backward reference is p - 1.
std::string userlist_bytes(const std::vector<IndexEntry>& entries);
inline std::size_t entry_pages(std::size_t entries) { return (entries + SLOTS - 1) / SLOTS; }

// --- NODELIST.QMA: records of 178 bytes ---
constexpr std::size_t ADDED_RECORD_SIZE = 178;
constexpr std::size_t ADDED_BAUD_AT = 23;
constexpr std::size_t ADDED_SYSTEM_AT = 24, ADDED_SYSTEM_SIZE = 30;  // length byte, then text
constexpr std::size_t ADDED_PHONE_AT = 55, ADDED_PHONE_SIZE = 40;
constexpr std::size_t ADDED_PLACE_AT = 96, ADDED_PLACE_SIZE = 40;
constexpr std::size_t ADDED_SYSOP_AT = 137, ADDED_SYSOP_SIZE = 36;

// Baud names by baud index 1-11 (element 0 is index 1).
extern const std::array<const char*, 11> added_bauds;
// The baud index of a baud name, 0 when it is not one of them.
unsigned added_baud_index(std::string_view name);

struct AddedNode {
    Address address;
    std::uint8_t baud_index = 7;  // "9600"
    std::string system, place, sysop, phone;  // each cut to its field
};
// One record: the length byte before each text, the text NUL-padded; other bytes zero.
std::string added_record_bytes(const AddedNode& node);
std::string added_file_bytes(const std::vector<AddedNode>& nodes);

// --- QMNET.PVT, QMPOINT.PVT: nodelist-format lines; NODELIST.QMX: any content ---
std::string text_list_bytes(const std::vector<std::string>& lines);  // each line ends in CR LF
std::string nodelist_qmx_bytes();
std::string crlf(std::string_view text);  // every LF not already after a CR gets one

// --- parsing nodelist-format text ---
// Lines "keyword,number,system,place,sysop,phone,baud[,flags...]"; ';' starts a comment line;
// blank lines are passed over; a Ctrl-Z ends the text. Keywords (any case): Zone, Region, Host
// (each sets the net, node 0; Zone also the zone), Hub, Pvt, Hold, Down, none (a node of the
// current net), Point (a point of the last node). "Boss,zone:net/node" lines (point lists) set
// the node the following lines are points of, until the next Zone, Region or Host line.
// A node's node_ref is `ref_base` plus the byte offset of its system-name field.
struct ParsedList {
    std::vector<IndexEntry> entries;  // in file order
    std::size_t skipped = 0;          // malformed lines
    std::size_t first_skipped_line = 0;  // 1-based; 0 when none
};
// Without `names` the entries' names are left empty (for readers that need only the addresses).
ParsedList parse_nodelist(std::string_view bytes, std::uint32_t ref_base, std::uint16_t start_zone, bool names = true);
// The number of the first Zone line, or 1 when there is none.
std::uint16_t first_zone(std::string_view nodelist_bytes);

// The added-nodes text form: one node a line,
//   zone:net/node[.point],system,place,sysop,phone,baud
// baud one of the 11 baud names; blanks around fields are dropped; ';' lines and blank lines are
// passed over. Fields longer than their record field (system 30, place 40, sysop 36, phone 40)
// make the line malformed. Entries get node_ref ADDED_BASE + record number, type Point for a
// point address and Normal otherwise.
ParsedList parse_added_text(std::string_view text, std::vector<AddedNode>& nodes);

// --- the whole set ---
struct SetExtras {
    std::optional<std::string> private_list;  // bytes of QMNET.PVT
    std::optional<std::string> point_list;    // bytes of QMPOINT.PVT
    std::optional<std::string> added;         // the added-nodes text form, for NODELIST.QMA
    unsigned nodelist_number = 1;             // the nnn of NODELIST.nnn, 1-999
    // QM.SYS nodelist_path; by default the output directory, absolute, ending in '/'.
    std::optional<std::string> nodelist_path;
    ColourSet colours = default_colours;
    std::uint8_t option_bits = OPTION_CLOCK;
    bool lock_held = false;  // the caller holds the directory's lock already (SetRequest)
    // Added to the refusal of a file the tools did not write: how the caller's user gets past it.
    std::string refusal_hint = " (--force overwrites it)";
    // How the summary names the inputs (build_set uses their file names).
    struct Names {
        std::string nodelist = "nodelist", private_list = "private list", point_list = "point list",
                    added = "added nodes";
    } names;
};

struct SetSummary {
    std::size_t nodes = 0;  // index entries in all
    std::size_t raw_nodes = 0, private_nodes = 0, point_nodes = 0, added_nodes = 0;
    std::size_t pages = 0;    // entry pages
    std::size_t skipped = 0;  // malformed lines in all inputs
    std::string first_skipped;  // "<input> line <n>" of the first one
    std::vector<std::string> written;  // file names, in the order written
    std::vector<std::string> removed;  // stale files of an earlier run, removed
    std::vector<std::string> warnings;
};

// Writes the set into out_dir (created when absent): NODELIST.nnn (the nodelist bytes as
// given), USERLIST.QMX, NODELIST.QMX, QM.SYS, and QMNET.PVT, QMPOINT.PVT, NODELIST.QMA when
// given. Nothing is written when an input is refused (a nodelist past 16 MiB, no node at all)
// or when a file there was not written by an earlier run and `force` is not set. Files of an
// earlier run are recorded in a hidden manifest (.marlet-mkindex) and may be replaced.
bool write_set(const std::string& out_dir, std::string_view nodelist, const SetExtras& extras, bool force,
               SetSummary& summary, std::string& error);

// marlet-mkindex: the same from files. An empty name means the input is not given; the nnn
// comes from the nodelist's extension when that is a number from 1 to 999, else 1.
struct SetOptions {
    std::string nodelist_file;
    std::string private_file, points_file, added_file;
    std::string out_dir;
    bool force = false;
    bool strict = false;  // a list whose CRC is not the one its header states is refused, not warned about
};
// The nodelist and the private and point lists may be archives holding the list; each list's CRC
// is checked where its header states one.
bool build_set(const SetOptions& options, SetSummary& summary, std::string& error);

// The nnn for an input file name: its extension when that is a number from 1 to 999, else 1.
unsigned nodelist_number_for(std::string_view file_name);

// For tests: a whole set in `dir` from nodelist bytes (written as given; use crlf() for DOS
// lines), replacing what is there. False, with the reason in *error when given, on failure.
bool write_set_from_text(const std::string& dir, std::string_view nodelist, const SetExtras& extras = {},
                         SetSummary* summary = nullptr, std::string* error = nullptr);

// Writes a whole file (replacing it); false with `error` set on failure.
bool write_file(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace qmfiles
