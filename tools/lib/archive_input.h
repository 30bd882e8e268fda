// Reading a list or a nodediff as it arrives: a plain file, or an archive holding one. Archives
// are told by their first bytes, never by their names. ZIP, LHA/LZH, RAR and 7z (and tar, and a
// list compressed with gzip, bzip2 or xz, as web sites serve them) are read in memory through
// libarchive; ARC, ARJ and ZIP members packed with the old "implode" method
// through an unpacker found on PATH, run without a shell in a private temporary directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// gzip, bzip2 and xz: one compressed file, or a compressed tar archive.
enum class ArchiveKind { none, zip, lha, rar, seven_zip, arc, arj, tar, gzip, bzip2, xz };
ArchiveKind archive_kind(std::string_view first_bytes);
const char* archive_kind_name(ArchiveKind kind);  // "ZIP", "LHA", ...

struct ListInput {
    std::string path;     // as given
    std::string name;     // the member's name for an archive, else the path as given
    std::string bytes;    // the list or diff itself
    ArchiveKind archive = ArchiveKind::none;
    std::string unpacker; // the program that unpacked it, when one was run
};

// Reads `path` within `limit` bytes (a member within `limit` too, however small the archive).
// False when it cannot be: `too_big` then says whether it was the size, and `error` is either
// how it is past the limit, to follow the path in a message ("is 16777217 bytes", "holds
// NODELIST.100 of more than 16777216 bytes"), or the whole message naming the path (it cannot be
// read, the archive is damaged or holds no single list, no unpacker is installed for its kind).
bool read_list_input(const std::string& path, std::uint64_t limit, ListInput& out, bool& too_big, std::string& error);

// How messages name an input: the path, and for an archive the member too ("X.Z33 (x.233)").
std::string input_name(const ListInput& in);

// The nnn a list is kept under. A plain file: its extension when that is a number from 1 to 999,
// else 1. An archive's member: the number its own name carries (never the archive's two
// digits), else its header's day number, else 1.
unsigned list_number(const ListInput& in);

// The member an archive's list is: the only file, or the one named NODELIST.nnn, NODEDIFF.nnn,
// <base>.nnn (base: the archive's name without its extension) or Z?DAILY.nnn, in any case.
// `names` are the members' names (paths allowed); false with the reason when none or several fit.
bool choose_member(const std::vector<std::string>& names, std::string_view archive_path, std::size_t& chosen,
                   std::string& error);

}  // namespace tools
