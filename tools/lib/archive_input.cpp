/*
 * Turns a path into the bytes of one list or diff, whatever it came packed in. read_list_input
 * loads the file under the limit, archive_kind judges its first bytes, and an archive then goes to
 * libarchive in memory or to an external program working in a temporary directory; a ZIP can start
 * on the first route and end on the second. Both routes collect member names, leave the choice to
 * choose_member and fill the same ListInput. input_name and list_number only read that result, so
 * they are called after it.
 */
#include "archive_input.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "bounded_input.h"
#include "list_header.h"
#include "platform/text.h"
#include "writers/qm_files.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

std::string upper_text(std::string_view s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), ascii_upper);
    return u;
}

std::string_view member_base(std::string_view name) {
    std::size_t cut = name.find_last_of("/\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool is_list_name(std::string_view member, std::string_view archive_stem) {
    std::string m = upper_text(member_base(member));
    std::size_t dot = m.rfind('.');
    if (dot == std::string::npos || m.size() - dot != 4) return false;
    if (!std::all_of(m.begin() + static_cast<long>(dot) + 1, m.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::string_view stem = std::string_view(m).substr(0, dot);
    if (stem == "NODELIST" || stem == "NODEDIFF") return true;
    // Without the test for empty, a member named just .123 would match an archive that has no
    // stem.
    if (!archive_stem.empty() && stem == upper_text(archive_stem)) return true;
    // The second character is left free: Z2DAILY.045 fits, Z12DAILY.045 is a character too long.
    return stem.size() == 7 && stem[0] == 'Z' && stem.substr(2) == "DAILY";
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// --- libarchive ---

// A compressed file carries no member name that libarchive hands on: the archive's own name
// without its .gz, .bz2 or .xz stands for it (NODELIST.362.gz holds NODELIST.362).
std::string compressed_file_name(std::string_view archive_path) {
    std::string name(member_base(archive_path));
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        std::string ext = upper_text(std::string_view(name).substr(dot + 1));
        if (ext == "GZ" || ext == "BZ2" || ext == "XZ") name.resize(dot);
    }
    return name;
}

// libarchive gives null when it has no text for a failure, and a std::string must not be built
// from null.
std::string archive_error(archive* a) {
    const char* why = archive_error_string(a);
    return why ? why : "unreadable";
}

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

bool is_compressed_file(ArchiveKind kind) {
    return kind == ArchiveKind::gzip || kind == ArchiveKind::bzip2 || kind == ArchiveKind::xz;
}

// Gives a reader standing before the first entry, or null when libarchive cannot open the bytes.
// They are not copied, so they must outlive the reader.
ArchivePtr open_memory(std::string_view bytes, ArchiveKind kind) {
    ArchivePtr a(archive_read_new(), archive_read_free);
    if (is_compressed_file(kind)) {
        archive_read_support_filter_gzip(a.get());
        archive_read_support_filter_bzip2(a.get());
        archive_read_support_filter_xz(a.get());
        // Tar is enabled beside raw so that a compressed tar shows its members; raw bids lowest
        // and wins only when the content is not a tar.
        archive_read_support_format_tar(a.get());
        // Only here: raw takes any bytes at all, so it would hide a damaged archive of another kind.
        archive_read_support_format_raw(a.get());
    } else if (kind == ArchiveKind::tar) {
        archive_read_support_format_tar(a.get());
    } else {
        archive_read_support_format_zip(a.get());
        archive_read_support_format_lha(a.get());
        archive_read_support_format_rar(a.get());
        archive_read_support_format_rar5(a.get());
        archive_read_support_format_7zip(a.get());
    }
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) a.reset();
    return a;
}

// needs_unpacker is not a failure: it leaves the error text unset and sends read_list_input on to
// the external programs.
enum class Read { ok, failed, needs_unpacker };

// Works in two passes, because the reader only moves forward: the first lists all names so that
// choose_member can compare them, the second opens the bytes afresh and stops at the chosen entry.
Read read_with_libarchive(const std::string& path, std::string_view bytes, std::uint64_t limit, ListInput& out,
                          bool& too_big, std::string& error) {
    const char* kind = archive_kind_name(out.archive);
    std::vector<std::string> names;
    {
        ArchivePtr a = open_memory(bytes, out.archive);
        if (!a) {
            error = path + " is not a readable " + kind + " archive";
            return Read::failed;
        }
        archive_entry* e = nullptr;
        int r;
        // A warning still delivers a usable entry, so the loop goes on; the end of the archive and
        // real errors both leave it.
        while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
            if (archive_format(a.get()) == ARCHIVE_FORMAT_RAW)
                names.push_back(compressed_file_name(path));
            else if (archive_entry_filetype(e) == AE_IFREG && archive_entry_pathname(e))
                names.emplace_back(archive_entry_pathname(e));
            else
                names.emplace_back();  // keeps the numbering of entries; never chosen
        }
        // Names gathered before an error are not used: a list further on might have made the
        // choice ambiguous.
        if (r != ARCHIVE_EOF) {
            error = path + " is a damaged " + kind + " archive: " + archive_error(a.get());
            return Read::failed;
        }
    }
    // Directories and other non-files were stored as empty names and drop out here, while entry_of
    // remembers where each file stood. With a directory, README and NODELIST.100, files has two
    // names and entry_of is {1, 2}; choosing index 1 makes the second pass read three headers.
    std::vector<std::string> files;
    std::vector<std::size_t> entry_of;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty()) {
            files.push_back(names[i]);
            entry_of.push_back(i);
        }
    std::size_t chosen = 0;
    // An archive without files fails here, so entry_of is not empty when it is indexed below.
    if (!choose_member(files, path, chosen, error)) return Read::failed;

    ArchivePtr a = open_memory(bytes, out.archive);
    archive_entry* e = nullptr;
    // libarchive's codes fall with severity, failed and fatal lying below ARCHIVE_WARN, so an
    // entry with a mere warning is accepted as in the first pass.
    for (std::size_t i = 0; i <= entry_of[chosen]; ++i)
        if (!a || archive_read_next_header(a.get(), &e) < ARCHIVE_WARN) {
            error = path + " is a damaged " + std::string(kind) + " archive";
            return Read::failed;
        }
    out.name = std::string(member_base(files[chosen]));
    out.bytes.clear();
    char buf[65536];
    for (;;) {
        la_ssize_t n = archive_read_data(a.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // Only the wording of the message tells an unsupported ZIP method from damage, so this
            // test depends on libarchive's text.
            std::string why = archive_error(a.get());
            // The old ZIP methods (shrink, reduce, implode) are left to an unpacker.
            if (out.archive == ArchiveKind::zip && why.find("compression method") != std::string::npos)
                return Read::needs_unpacker;
            error = path + ": cannot unpack " + out.name + ": " + why;
            return Read::failed;
        }
        // Counts the bytes really unpacked, not a size the archive declares, and does so before
        // appending. A member of exactly limit bytes passes.
        if (out.bytes.size() + static_cast<std::size_t>(n) > limit) {
            too_big = true;
            error = "holds " + out.name + " of more than " + std::to_string(limit) + " bytes";
            return Read::failed;
        }
        out.bytes.append(buf, static_cast<std::size_t>(n));
    }
    return Read::ok;
}

// --- external unpackers ---

struct Unpacker {
    // Both the name looked up on PATH and the argv[0] the program is started with.
    const char* program;
    std::vector<const char*> args;  // "@" stands for the archive's absolute path
    // Used only in the message that tells the user what to install.
    const char* package;
};

// Each one is run in an empty private directory and unpacks there without the members' paths
// (or, unar, with paths it keeps inside that directory).
const std::vector<Unpacker>& unpacker_table(ArchiveKind kind) {
    // Order is preference: the first program found on PATH is used. The tables are static because
    // callers keep references and pointers into them.
    static const std::vector<Unpacker> arc = {
        {"nomarch", {"@"}, "nomarch"},
        {"unar", {"-q", "-D", "-o", ".", "@"}, "unar"},
    };
    // The "e" command extracts without directories, and -y answers questions that nobody could
    // answer, as stdin is /dev/null.
    static const std::vector<Unpacker> arj = {
        {"arj", {"e", "-y", "@"}, "arj"},
        {"7z", {"e", "-y", "-bd", "@"}, "p7zip-full"},
        {"unar", {"-q", "-D", "-o", ".", "@"}, "unar"},
    };
    // For unzip, -j drops the directories and -o overwrites without asking.
    static const std::vector<Unpacker> zip = {
        {"unzip", {"-qq", "-j", "-o", "@"}, "unzip"},
        {"7z", {"e", "-y", "-bd", "@"}, "p7zip-full"},
        {"unar", {"-q", "-D", "-o", ".", "@"}, "unar"},
    };
    static const std::vector<Unpacker> none;
    switch (kind) {
    case ArchiveKind::arc: return arc;
    case ArchiveKind::arj: return arj;
    case ArchiveKind::zip: return zip;
    default: return none;
    }
}

// Searches before any fork, so that a missing program leads to installation advice instead of a
// failed exec. Empty when nothing fits.
std::string find_on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    for (;;) {
        std::size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (dir.empty()) dir = ".";
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on string assignments here at -O3.
        std::string full(dir);
        full.append("/").append(program);
        struct stat st;
        // Directories usually carry the execute bit too, so access alone would accept one with the
        // program's name.
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return full;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// ARC members carry bare DOS names; one holding a path separator is refused before any
// unpacker sees it, since nomarch writes names as they stand.
bool arc_names_are_bare(std::string_view bytes) {
    // Walks from header to header: marker, method, a 13-byte name, then the packed size at offset
    // 15. Method 1 has a header of 25 bytes, the others 29.
    std::size_t at = 0;
    while (at + 2 <= bytes.size() && bytes[at] == '\x1A') {
        unsigned method = static_cast<unsigned char>(bytes[at + 1]);
        // Method 0 marks the end of the archive; what follows it is not looked at.
        if (method == 0) return true;
        std::size_t header = method == 1 ? 25 : 29;
        if (at + header > bytes.size()) return true;  // damaged: the unpacker will say so
        std::string_view name = bytes.substr(at + 2, 13);
        // The name ends at the first NUL; if the field has none, find gives npos and all 13 bytes
        // count.
        name = name.substr(0, name.find('\0'));
        if (name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..") return false;
        std::uint32_t size = 0;
        // The size is little-endian, so it is built from the highest byte down: E8 03 00 00 gives
        // 1000. With a 29-byte header at 0, the next header is then sought at 1029.
        for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(bytes[at + 15 + static_cast<std::size_t>(i)]);
        at += header + size;
    }
    return true;
}

// Owns the directory and removes it with its contents on every return. The path stays empty until
// the directory exists, so an early return deletes nothing. Do not copy it: the first copy
// destroyed would take the directory away. The error_code keeps the destructor from throwing.
struct TempDir {
    std::string path;
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// False means only that fork or waitpid failed. Whatever goes wrong in the child, even a failed
// exec, arrives in status. The archive path must be absolute, because the child changes directory
// first.
bool run_unpacker(const std::string& program, const Unpacker& u, const std::string& archive, const std::string& dir,
                  int& status) {
    std::vector<std::string> argv_text{u.program};
    for (const char* a : u.args) argv_text.emplace_back(std::string_view(a) == "@" ? archive : std::string(a));
    // These pointers lead into argv_text, which must not change from here on. Everything is built
    // before the fork, leaving the child only system calls to make.
    std::vector<char*> argv;
    for (auto& s : argv_text) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // With /dev/null as stdin a prompting unpacker meets end of file instead of waiting, and
        // its output stays out of the tool's own.
        int null = ::open("/dev/null", O_RDWR);
        // The directory changes in the child alone. _exit skips exit handlers and stdio buffers
        // copied from the parent, which exit would run and flush a second time.
        if (null < 0 || ::chdir(dir.c_str()) != 0) _exit(127);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(program.c_str(), argv.data());
        // Reached only when execv fails; the caller then reports exit status 127.
        _exit(127);
    }
    // A signal can interrupt the wait without the child having ended, so EINTR means wait again.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return true;
}

// Takes the first installed program for the kind, lets it unpack into a fresh directory, and reads
// the chosen member back before that directory is removed.
bool read_with_unpacker(const std::string& path, std::uint64_t limit, ListInput& out, bool& too_big,
                        std::string& error) {
    const char* kind = archive_kind_name(out.archive);
    std::string what = out.archive == ArchiveKind::zip ? std::string("a ZIP archive packed with an old method (implode)")
                                                       : std::string("an ") + kind + " archive";
    const auto& table = unpacker_table(out.archive);
    const Unpacker* use = nullptr;
    std::string program;
    for (const auto& u : table)
        if (!(program = find_on_path(u.program)).empty()) {
            use = &u;
            break;
        }
    if (!use) {
        std::string names, packages;
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Three programs read "unzip, 7z or unar", two read "nomarch or unar".
            const char* sep = i == 0 ? "" : i + 1 == table.size() ? " or " : ", ";
            names += sep + std::string(table[i].program);
            packages += sep + std::string(table[i].package);
        }
        error = path + " is " + what + ", which needs an unpacker on PATH: install " + names +
                " (Debian packages: " + packages + ")";
        return false;
    }
    std::error_code ec;
    std::string archive = fs::absolute(path, ec).string();
    TempDir tmp;
    {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/marlet-unpack-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable buffer ending in NUL. The
        // directory it makes is open to its owner only.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) {
            error = "cannot make a temporary directory for unpacking " + path + ": " + std::strerror(errno);
            return false;
        }
        tmp.path = buf.data();
    }
    int status = 0;
    if (!run_unpacker(program, *use, archive, tmp.path, status)) {
        error = "cannot run " + program + ": " + std::strerror(errno);
        return false;
    }
    // The exit status has meaning only when the program ended by itself, so WIFEXITED comes first.
    // After a non-zero status, files already unpacked are not used.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = path + ": " + use->program + " could not unpack it (" +
                (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : std::string("killed")) + ")";
        return false;
    }
    // Only regular files inside the private directory count; links are never followed.
    std::vector<std::string> files;
    // symlink_status looks at the link itself, so a link to a regular file is left out. Names are
    // kept relative to the directory, as unar may create subdirectories.
    for (auto it = fs::recursive_directory_iterator(tmp.path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->symlink_status(ec).type() == fs::file_type::regular)
            files.push_back(fs::relative(it->path(), tmp.path, ec).string());
    // Directory order is unspecified; sorting keeps the names in messages in a steady order.
    std::sort(files.begin(), files.end());
    std::size_t chosen = 0;
    if (!choose_member(files, path, chosen, error)) return false;
    out.unpacker = use->program;
    out.name = std::string(member_base(files[chosen]));
    // Read without following a link the unpacker may have made.
    std::string member = tmp.path + "/" + files[chosen];
    // is_regular_file follows links, so it needs the separate link test before it.
    if (fs::is_symlink(member, ec) || !fs::is_regular_file(member, ec)) {
        error = path + ": " + out.name + " is not a plain file";
        return false;
    }
    // The limit applies again here, to the unpacked size.
    tools::Input in = tools::read_input(member, limit);
    if (in.status != tools::InputStatus::ok) {
        too_big = in.status == tools::InputStatus::too_big;
        // read_input's size text does not name the member, so it is replaced; its other messages
        // are kept behind the archive's path.
        error = too_big ? "holds " + out.name + " of more than " + std::to_string(limit) + " bytes" : path + ": " + in.what;
        return false;
    }
    out.bytes = std::move(in.bytes);
    return true;
}

}  // namespace

ArchiveKind archive_kind(std::string_view b) {
    // substr stops at the end of the data, so input shorter than the signature compares unequal
    // instead of being read past its end.
    auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
    if (starts("PK\x03\x04") || starts("PK\x05\x06") || starts("PK\x07\x08")) return ArchiveKind::zip;
    if (starts("Rar!\x1A\x07")) return ArchiveKind::rar;
    if (starts(std::string_view("7z\xBC\xAF\x27\x1C", 6))) return ArchiveKind::seven_zip;
    if (starts("\x60\xEA")) return ArchiveKind::arj;
    if (starts("\x1F\x8B")) return ArchiveKind::gzip;
    if (starts("BZh") && b.size() > 3 && b[3] >= '1' && b[3] <= '9') return ArchiveKind::bzip2;
    // The length is given because the signature ends in a NUL, which a plain literal would lose.
    // The literal is split because the 7 would otherwise be read as part of the \xFD escape.
    if (starts(std::string_view("\xFD" "7zXZ\0", 6))) return ArchiveKind::xz;
    // Tar has no signature at its start; this one sits at offset 257 of the first header.
    if (b.size() >= 263 && b.substr(257, 5) == "ustar") return ArchiveKind::tar;
    // The method name stands between dashes from offset 2, as in -lh5-.
    if (b.size() >= 7 && b[2] == '-' && b[6] == '-' && b[3] == 'l' && (b[4] == 'h' || b[4] == 'z'))
        return ArchiveKind::lha;
    // ARC: a marker byte, then a method 1-11 (0 alone is an empty archive, which holds no list).
    if (b.size() >= 2 && b[0] == '\x1A' && static_cast<unsigned char>(b[1]) <= 11 && b.size() >= 29)
        return ArchiveKind::arc;
    return ArchiveKind::none;
}

const char* archive_kind_name(ArchiveKind kind) {
    switch (kind) {
    case ArchiveKind::zip: return "ZIP";
    case ArchiveKind::lha: return "LHA";
    case ArchiveKind::rar: return "RAR";
    case ArchiveKind::seven_zip: return "7z";
    case ArchiveKind::arc: return "ARC";
    case ArchiveKind::arj: return "ARJ";
    case ArchiveKind::tar: return "tar";
    case ArchiveKind::gzip: return "gzip";
    case ArchiveKind::bzip2: return "bzip2";
    case ArchiveKind::xz: return "xz";
    case ArchiveKind::none: break;
    }
    return "plain";
}

bool choose_member(const std::vector<std::string>& names, std::string_view archive_path, std::size_t& chosen,
                   std::string& error) {
    std::string_view archive = base_name(archive_path);
    if (names.empty()) {
        error = std::string(archive_path) + " is an archive without a file in it";
        return false;
    }
    // A lone file is taken whatever its name is; the name rules serve only to pick among several.
    if (names.size() == 1) {
        chosen = 0;
        return true;
    }
    std::string_view stem = archive.substr(0, archive.rfind('.'));
    // For NODELIST.tar.gz the line above leaves NODELIST.tar, and this one NODELIST, which members
    // are compared with.
    if (stem.size() > 4 && upper_text(stem.substr(stem.size() - 4)) == ".TAR") stem.remove_suffix(4);  // x.tar.gz
    std::vector<std::string> fits;
    // chosen is overwritten by each fit, so it counts only when exactly one was found. The same
    // list name in two directories makes two fits and is refused.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (is_list_name(names[i], stem)) {
            fits.push_back(names[i]);
            chosen = i;
        }
    if (fits.size() == 1) return true;
    if (fits.empty())
        error = std::string(archive_path) + " holds no file named as a list or a diff (it holds " + joined(names) + ")";
    else
        error = std::string(archive_path) + " holds several lists: " + joined(fits) + "; unpack the one meant";
    return false;
}

std::string input_name(const ListInput& in) {
    return in.archive == ArchiveKind::none ? in.path : in.path + " (" + in.name + ")";
}

unsigned list_number(const ListInput& in) {
    if (in.archive == ArchiveKind::none) return qmfiles::nodelist_number_for(in.path);
    if (auto n = name_number(in.name)) return *n;
    // Reached only when the member's name gives no number. The bound keeps the result within three
    // digits.
    if (auto day = parse_header(first_line(in.bytes)).day; day && *day <= 999) return *day;
    return 1;
}

bool read_list_input(const std::string& path, std::uint64_t limit, ListInput& out, bool& too_big, std::string& error) {
    // Clears what an earlier call may have left in a reused ListInput.
    out = {};
    out.path = path;
    out.name = path;
    too_big = false;
    tools::Input in = tools::read_input(path, limit);
    if (in.status != tools::InputStatus::ok) {
        too_big = in.status == tools::InputStatus::too_big;
        error = in.what;
        return false;
    }
    out.bytes = std::move(in.bytes);
    out.archive = archive_kind(out.bytes);
    if (out.archive == ArchiveKind::none) return true;
    // Moves the archive aside so that out.bytes can take the member; the clear that follows is
    // needed because a moved-from string has no specified content.
    std::string archive_bytes = std::move(out.bytes);
    out.bytes.clear();
    // Has to come before read_with_unpacker, since the names matter once a program writes them to
    // disk.
    if (out.archive == ArchiveKind::arc && !arc_names_are_bare(archive_bytes)) {
        error = path + " is an ARC archive whose member names hold paths; refused";
        return false;
    }
    if (out.archive != ArchiveKind::arc && out.archive != ArchiveKind::arj) {
        Read r = read_with_libarchive(path, archive_bytes, limit, out, too_big, error);
        // Success and failure both end here; only a ZIP with an unsupported method goes on to the
        // unpackers.
        if (r != Read::needs_unpacker) return r == Read::ok;
    }
    return read_with_unpacker(path, limit, out, too_big, error);
}

}  // namespace tools
