// A nodelist set on disk read by the journeys on their own terms, apart from the program's
// readers: the entries of USERLIST.QMX, the node text each points at, and what the screen must
// show for them (list rows, results rows, status rows), so that every row a journey sees can be
// checked against the files themselves.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct SetEntry {
    std::uint32_t page = 0;
    int slot = 0;
    std::uint32_t node_ref = 0;
    std::string name;  // as stored, up to 15 bytes
    std::uint16_t zone = 0, net = 0, node = 0, point = 0;
    std::uint8_t type = 0;
};

class NodeSet {
public:
    // Reads the set in `dir` (USERLIST.QMX, the one NODELIST.nnn, and the optional lists).
    // False, with the reason in `error`, when a required file is missing.
    bool load(const std::filesystem::path& dir, std::string& error);

    const std::filesystem::path& dir() const { return dir_; }
    std::uint32_t max_page() const { return max_page_; }
    const std::string& raw_nodelist() const { return nodelist_; }

    SetEntry entry(std::uint32_t page, int slot) const;
    // Entries in index order whose address satisfies `match`, as the index searches store them:
    // an all-zero reference never, a reference already taken not again.
    std::vector<SetEntry> find(const std::function<bool(const SetEntry&)>& match) const;

    // The node text of a reference: one line of a text list (at most 99 characters, its line
    // end kept) or the five fields of an added-node record.
    std::string node_text(std::uint32_t node_ref) const;

    // The 78 inside cells of a list or results row for an entry, as UTF-8 between the borders.
    std::string list_row(const SetEntry& e) const;
    // The two status rows for an entry, trailing blanks dropped, the clock left out.
    std::string status_row0(const SetEntry& e) const;
    std::string status_row1(const SetEntry& e) const;

    // The lines the phone (field 5, case kept) or board (field 2, case folded) search lists, as
    // the rows of the results window show them (UTF-8 between the borders).
    std::vector<std::string> text_search_rows(std::string_view typed, bool board) const;

private:
    std::filesystem::path dir_;
    std::string index_, nodelist_, qmnet_, qmpoint_, qma_;
    std::uint32_t max_page_ = 0;
};

// The address as the program writes it: " z:n/n.p ".
std::string address_text(const SetEntry& e);
// Fields split at runs of commas, leading commas skipped.
std::vector<std::string> split_fields(const std::string& text);
// CP437 bytes as the terminal shows them.
std::string utf8_of(std::string_view cp437);
// Cut or blank-padded to `width` bytes.
std::string fit(std::string s, std::size_t width);

}  // namespace e2e
