// The set writer. All file operations go through a descriptor of the set's directory, so a
// directory renamed or replaced while a run works cannot redirect them.
#include "set_writer.h"

#include "exclusive_file.h"
#include "platform/text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace tools {

namespace {

namespace fs = std::filesystem;

constexpr const char* INDEX = "USERLIST.QMX";
constexpr std::size_t MANIFEST_LIMIT = 64 * 1024;
constexpr const char* MANIFEST_HEAD = "marlet-set 2 ";

struct Record {
    std::string name;
    std::uint64_t hash = 0, size = 0;
    std::string temp;  // new files: the temporary that holds them until they are put in place
};

struct Manifest {
    enum State { absent, finished, temporaries, committed } state = absent;
    std::vector<Record> fresh;  // the set being written
    std::vector<Record> old;    // files of the set before, to be replaced or removed
};

std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string join_path(const std::string& dir, const std::string& name) {
    return (!dir.empty() && dir.back() == '/') ? dir + name : dir + "/" + name;
}

// The test hook: dies here when MARLET_TEST_KILL_AT names this step.
void checkpoint(const char* name) {
    static const char* at = std::getenv(SET_KILL_ENV);
    if (at && std::strcmp(at, name) == 0) ::raise(SIGKILL);
}

// A NODELIST.* that marlet would take as a raw nodelist: its extension reads as a number.
bool is_nodelist_candidate(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || !ascii_same_nocase(name.substr(0, dot), "NODELIST")) return false;
    return std::atol(std::string(name.substr(dot + 1)).c_str()) != 0;
}

// The bytes of a regular file in the directory, never through a symlink; false when it is not
// one or is longer than `limit`.
bool read_regular(int dfd, const std::string& name, std::uint64_t limit, std::string& out) {
    int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= limit;
    out.clear();
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < out.size()) {
            ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ok = got == out.size();
    }
    ::close(fd);
    return ok;
}

// True when NAME is a regular file holding exactly what `rec` records.
bool holds(int dfd, const std::string& name, const Record& rec) {
    struct stat st;
    if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != rec.size)
        return false;
    std::string bytes;
    return read_regular(dfd, name, rec.size, bytes) && fnv1a(bytes) == rec.hash;
}

bool is_regular_here(int dfd, const std::string& name) {
    struct stat st;
    return ::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool exists_here(int dfd, const std::string& name) {
    struct stat st;
    return ::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool parse_number(std::string_view s, int base, std::uint64_t& out) {
    if (s.empty() || s.size() > 20) return false;
    std::string text(s);
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(text.c_str(), &end, base);
    return errno == 0 && *end == '\0' && std::isalnum(static_cast<unsigned char>(text[0]));
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t sp = line.find(' ', pos);
        if (sp == std::string_view::npos) sp = line.size();
        if (sp > pos) out.push_back(line.substr(pos, sp - pos));
        pos = sp + 1;
    }
    return out;
}

// Reads the manifest: the current form ("marlet-set 2 STATE" then "new"/"old" lines) or the
// earlier one ("HASH SIZE NAME" lines). Anything else refuses the whole manifest.
bool read_manifest(int dfd, const std::string& dir, Manifest& m, std::string& error) {
    const std::string path = join_path(dir, SET_MANIFEST);
    m = {};
    struct stat st;
    if (::fstatat(dfd, SET_MANIFEST, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    if (!S_ISREG(st.st_mode) || !read_regular(dfd, SET_MANIFEST, MANIFEST_LIMIT, text)) {
        error = path + (S_ISLNK(st.st_mode) ? " is a symlink" : S_ISREG(st.st_mode) ? " cannot be read or is too long" : " is not a regular file") +
                ", not a manifest of marlet's tools; nothing written (remove it to go on)";
        return false;
    }
    m.state = Manifest::finished;
    std::size_t pos = 0, number = 0;
    bool current = text.rfind(MANIFEST_HEAD, 0) == 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string_view line = std::string_view(text).substr(pos, nl - pos);
        pos = nl + 1;
        ++number;
        if (line.empty() || line[0] == '#') continue;
        auto w = words(line);
        bool ok = false;
        if (current && number == 1) {
            ok = w.size() == 3 && (w[2] == "temporaries" || w[2] == "committed");
            if (ok) m.state = w[2] == "temporaries" ? Manifest::temporaries : Manifest::committed;
        } else {
            // fields: [kind] HASH SIZE NAME [TEMP]
            std::size_t at = current ? 1 : 0;
            bool fresh = current && !w.empty() && w[0] == "new";
            bool old = current && !w.empty() && w[0] == "old";
            std::size_t want = current ? (fresh ? 5 : 4) : 3;
            Record r;
            if ((!current || fresh || old) && w.size() == want && is_set_file_name(w[at + 2])) {
                r.name = std::string(w[at + 2]);
                bool unknown = fresh && m.state == Manifest::temporaries && w[at] == "-" && w[at + 1] == "-";
                ok = unknown || (parse_number(w[at], 16, r.hash) && parse_number(w[at + 1], 10, r.size));
                if (fresh) {
                    r.temp = std::string(w[at + 3]);
                    ok = ok && is_temporary_name_for(r.temp, r.name);
                }
            }
            if (ok) (fresh ? m.fresh : m.old).push_back(std::move(r));
        }
        if (!ok) {
            error = path + " line " + std::to_string(number) +
                    " is not a file of a set; nothing written (a manifest names only files such as QM.SYS or NODELIST.nnn in its own directory)";
            return false;
        }
    }
    if (!current) {
        m.old = std::move(m.fresh);
        m.fresh.clear();
    }
    return true;
}

std::string manifest_text(const Manifest& m) {
    std::string s = std::string(MANIFEST_HEAD) + (m.state == Manifest::temporaries ? "temporaries" : "committed") + "\n";
    s += "# The files of this marlet set as marlet-mkindex and marlet-update wrote them: fnv-1a hash, size,\n"
         "# name and, for new files, the temporary that holds them until they are put in place.\n";
    char line[64];
    for (const auto& r : m.fresh) {
        if (m.state == Manifest::temporaries) {
            s += "new - - " + r.name + " " + r.temp + "\n";
        } else {
            std::snprintf(line, sizeof line, "new %016llx %llu ", static_cast<unsigned long long>(r.hash),
                          static_cast<unsigned long long>(r.size));
            s += line + r.name + " " + r.temp + "\n";
        }
    }
    for (const auto& r : m.old) {
        std::snprintf(line, sizeof line, "old %016llx %llu ", static_cast<unsigned long long>(r.hash),
                      static_cast<unsigned long long>(r.size));
        s += line + r.name + "\n";
    }
    return s;
}

// Replaces the manifest by rename, never writing through what is at its name.
bool put_manifest(int dfd, const Manifest& m, int& err) {
    if (!replace_by_rename(dfd, SET_MANIFEST, manifest_text(m), err)) return false;
    ::fsync(dfd);
    return true;
}

// Puts a committed set in place, from wherever an earlier attempt stopped: the old index goes,
// the other files are renamed in, old files the set no longer has are removed, the index comes
// last. Returns false (with the name that failed) only when a rename fails.
bool finish(int dfd, const Manifest& m, std::vector<std::string>& written, std::vector<std::string>& removed,
            std::string& failed, int& err, bool checkpoints) {
    auto step = [checkpoints](const char* name) {
        if (checkpoints) checkpoint(name);
    };
    const Record* index = nullptr;
    for (const auto& r : m.fresh)
        if (r.name == INDEX) index = &r;
    if (index && is_regular_here(dfd, index->temp)) {
        ::unlinkat(dfd, INDEX, 0);
        step("index-removed");
    }
    bool first = true;
    for (const auto& r : m.fresh) {
        if (&r == index || !is_regular_here(dfd, r.temp)) continue;
        if (::renameat(dfd, r.temp.c_str(), dfd, r.name.c_str()) != 0) {
            err = errno;
            failed = r.name;
            return false;
        }
        written.push_back(r.name);
        if (first) step("first-renamed");
        first = false;
    }
    for (const auto& r : m.old) {
        bool kept = std::any_of(m.fresh.begin(), m.fresh.end(), [&](const Record& f) { return f.name == r.name; });
        if (!kept && holds(dfd, r.name, r) && ::unlinkat(dfd, r.name.c_str(), 0) == 0) removed.push_back(r.name);
    }
    step("old-removed");
    if (index && is_regular_here(dfd, index->temp)) {
        if (::renameat(dfd, index->temp.c_str(), dfd, INDEX) != 0) {
            err = errno;
            failed = INDEX;
            return false;
        }
        written.push_back(INDEX);
    }
    ::fsync(dfd);
    step("index-placed");
    return true;
}

std::string join_names(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// Deals with a run that stopped part way: one that had committed is finished, one that had
// not has its temporaries removed. Either way the old set stays browsable.
// Whether the run the manifest records was cut short: it had begun (temporaries made, or the set
// committed) and a temporary is still there. The index is put in place last, so with no
// temporary left a committed run had ended.
bool run_pending(int dfd, const Manifest& m) {
    if (m.state != Manifest::temporaries && m.state != Manifest::committed) return false;
    return std::any_of(m.fresh.begin(), m.fresh.end(), [&](const Record& r) { return is_regular_here(dfd, r.temp); });
}

bool recover(int dfd, const std::string& dir, const Manifest& m, SetResult& result) {
    if (m.state == Manifest::temporaries) {
        std::size_t gone = 0;
        for (const auto& r : m.fresh)
            if (is_regular_here(dfd, r.temp) && ::unlinkat(dfd, r.temp.c_str(), 0) == 0) ++gone;
        if (gone)
            result.notes.push_back("an earlier run in " + dir + " was interrupted before its files were complete; its " +
                                   std::to_string(gone) + (gone == 1 ? " temporary was" : " temporaries were") + " removed");
        return true;
    }
    if (m.state != Manifest::committed || !run_pending(dfd, m)) return true;
    std::vector<std::string> written, removed;
    std::string failed;
    int err = 0;
    if (!finish(dfd, m, written, removed, failed, err, false)) {
        result.error = "cannot finish the interrupted earlier run in " + dir + ": cannot put " + join_path(dir, failed) +
                       " in place: " + std::strerror(err);
        return false;
    }
    std::string note = "an earlier run in " + dir + " was interrupted after its files were complete; it was finished";
    if (!written.empty()) note += " (put in place: " + join_names(written) + ")";
    if (!removed.empty()) note += " (removed: " + join_names(removed) + ")";
    result.notes.push_back(note);
    return true;
}

class DirFd {
public:
    explicit DirFd(int fd) : fd_(fd) {}
    ~DirFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    DirFd(const DirFd&) = delete;
    DirFd& operator=(const DirFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool is_set_file_name(std::string_view name) {
    static const char* const fixed[] = {"USERLIST.QMX", "NODELIST.QMX", "NODELIST.QMA", "QM.SYS", "QMNET.PVT", "QMPOINT.PVT"};
    for (const char* f : fixed)
        if (name == f) return true;
    if (name.size() != 12 || name.substr(0, 9) != "NODELIST.") return false;
    std::string_view n = name.substr(9);
    return std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }) && n != "000";
}

SetResult write_set_files(const SetRequest& req) {
    SetResult result;
    const std::string& dir = req.dir;
    auto fail = [&](std::string why) {
        result.error = std::move(why);
        return result;
    };
    if (dir.empty()) return fail("no output directory given");
    for (const auto& f : req.files) {
        if (!is_set_file_name(f.name)) return fail(f.name + " is not a file of a set");
        if (std::count_if(req.files.begin(), req.files.end(), [&](const SetFile& g) { return g.name == f.name; }) > 1)
            return fail(f.name + " is given twice");
    }
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) return fail(dir + " is not a directory");
    if (!fs::create_directories(dir, ec) && ec) return fail("cannot create " + dir + ": " + ec.message());
    DirFd dfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dfd.get() < 0) return fail("cannot open " + dir + ": " + std::strerror(errno));
    // One writer at a time: a second run would take the first one's temporaries for those of an
    // interrupted run and remove them, and the first would then report a set it never put in
    // place. Where the file system has no such locks, runs go on unlocked as before.
    if (!req.lock_held && ::flock(dfd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return fail("another run is writing a set in " + dir + "; nothing written (try again when it has ended)");

    Manifest before;
    if (!read_manifest(dfd.get(), dir, before, result.error)) return result;
    if (!recover(dfd.get(), dir, before, result)) return result;

    // The tools' own files: those of the set now in place (the new files of a committed run,
    // which is finished by now; else the old ones) that still hold what was recorded. A file
    // that an earlier set had and removed is not, even if the same bytes come back.
    const std::vector<Record>& in_place = before.state == Manifest::committed ? before.fresh : before.old;
    // Each file is read and hashed once, however often it is asked about.
    std::map<std::string, const Record*> owned;
    auto ours = [&](const std::string& name) -> const Record* {
        auto it = owned.find(name);
        if (it != owned.end()) return it->second;
        const Record* found = nullptr;
        for (const auto& r : in_place)
            if (!found && r.name == name && holds(dfd.get(), name, r)) found = &r;
        return owned[name] = found;
    };
    auto allowed = [&](const std::string& name) {
        return std::find(req.may_replace.begin(), req.may_replace.end(), name) != req.may_replace.end();
    };
    auto is_target = [&](const std::string& name) {
        return std::any_of(req.files.begin(), req.files.end(), [&](const SetFile& f) { return f.name == name; });
    };

    // What the new set replaces or removes is recorded with what it holds now, so that an
    // interrupted run can still tell it from anything put there later.
    Manifest next;
    auto record_old = [&](const std::string& name) {
        if (std::any_of(next.old.begin(), next.old.end(), [&](const Record& r) { return r.name == name; })) return;
        if (const Record* r = ours(name)) {
            next.old.push_back(*r);
            return;
        }
        std::string bytes;
        if (is_set_file_name(name) && read_regular(dfd.get(), name, UINT64_MAX, bytes))
            next.old.push_back({name, fnv1a(bytes), bytes.size(), {}});
    };
    for (const auto& f : req.files) {
        if (!exists_here(dfd.get(), f.name)) continue;
        if (!ours(f.name) && !allowed(f.name))
            return fail(join_path(dir, f.name) + " exists and was not written by " + req.program + "; nothing written" + req.refusal_hint);
        // Nothing can be renamed over a directory: found only after the old index had gone, it
        // would leave a set that no later run could finish.
        struct stat st;
        if (::fstatat(dfd.get(), f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            return fail(join_path(dir, f.name) + " is a directory; nothing written");
        record_old(f.name);
    }
    for (const auto& d : fs::directory_iterator(dir, ec)) {
        std::string name = d.path().filename().string();
        if (name[0] == '.' || is_target(name) || !is_nodelist_candidate(name) || !d.is_regular_file(ec)) continue;
        if (ours(name) || allowed(name)) {
            record_old(name);
            continue;
        }
        std::string nnn;
        for (const auto& f : req.files)
            if (f.name.rfind("NODELIST.", 0) == 0 && f.name != "NODELIST.QMX" && f.name != "NODELIST.QMA") nnn = f.name;
        return fail(join_path(dir, name) + " is another nodelist that marlet could take in place of " + nnn +
                    "; remove it or choose another directory; nothing written");
    }
    for (const auto& r : in_place)
        if (!is_target(r.name) && ours(r.name)) record_old(r.name);

    // Temporaries first, named in the manifest before they exist, so a run killed while writing
    // them leaves nothing the next run cannot clear away.
    int err = 0;
    next.state = Manifest::temporaries;
    for (const auto& f : req.files) {
        Record r;
        r.name = f.name;
        r.hash = fnv1a(f.bytes);
        r.size = f.bytes.size();
        next.fresh.push_back(r);
    }
    auto drop_temps = [&] {
        for (const auto& r : next.fresh)
            if (!r.temp.empty()) ::unlinkat(dfd.get(), r.temp.c_str(), 0);
    };
    // Each temporary is created (empty) before the manifest that names it, and filled after.
    std::vector<int> fds;
    auto close_fds = [&] {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
        fds.clear();
    };
    for (auto& r : next.fresh) {
        int fd = create_temporary(dfd.get(), r.name, r.temp, err);
        if (fd < 0) {
            close_fds();
            drop_temps();
            return fail("cannot write " + join_path(dir, r.name) + ": " + std::strerror(err) + "; nothing changed");
        }
        fds.push_back(fd);
    }
    if (!put_manifest(dfd.get(), next, err)) {
        close_fds();
        drop_temps();
        return fail("cannot write " + join_path(dir, SET_MANIFEST) + ": " + std::strerror(err) + "; nothing changed");
    }
    checkpoint("manifest-temporaries");
    for (std::size_t i = 0; i < fds.size(); ++i) {
        int fd = fds[i];
        fds[i] = -1;
        if (!fill_and_close(fd, req.files[i].bytes, err)) {
            close_fds();
            drop_temps();
            return fail("cannot write " + join_path(dir, next.fresh[i].name) + ": " + std::strerror(err) + "; nothing changed");
        }
        if (i == 0) checkpoint("first-temporary");
    }
    fds.clear();
    checkpoint("temporaries");

    // The commit: from here on an interrupted run is finished by the next one.
    next.state = Manifest::committed;
    if (!put_manifest(dfd.get(), next, err)) {
        drop_temps();
        return fail("cannot write " + join_path(dir, SET_MANIFEST) + ": " + std::strerror(err) + "; nothing changed");
    }
    checkpoint("committed");
    std::string failed;
    if (!finish(dfd.get(), next, result.written, result.removed, failed, err, true))
        return fail("cannot put " + join_path(dir, failed) + " in place: " + std::strerror(err) +
                    "; the next run finishes what this one began");
    result.ok = true;
    return result;
}

SetResult recover_set_files(const std::string& dir) {
    SetResult result;
    DirFd dfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dfd.get() < 0) {
        result.error = "cannot open " + dir + ": " + std::strerror(errno);
        return result;
    }
    Manifest before;
    if (!read_manifest(dfd.get(), dir, before, result.error) || !recover(dfd.get(), dir, before, result)) return result;
    result.ok = true;
    return result;
}

bool set_needs_recovery(const std::string& dir) {
    DirFd dfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Manifest m;
    std::string error;
    return dfd.get() >= 0 && read_manifest(dfd.get(), dir, m, error) && run_pending(dfd.get(), m);
}

}  // namespace tools
