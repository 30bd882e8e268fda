// marlet-update: brings a set that marlet-mkindex made up to date with this week's nodediff or a
// newer list, for a person or a cron job: each update checked in full before the set is touched,
// the set rebuilt exactly as marlet-mkindex would make it, and written as a whole or not at all.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/archive_input.h"
#include "lib/bounded_input.h"
#include "lib/list_changes.h"
#include "lib/list_header.h"
#include "lib/nodediff.h"
#include "lib/set_contents.h"
#include "lib/set_writer.h"
#include "platform/text.h"
#include "writers/qm_files.h"

namespace fs = std::filesystem;

namespace {

const char* const usage_line = "usage: marlet-update [--dry-run] [--report FILE] [--strict] SETDIR [UPDATE...]\n";

const char* const help_text =
    "\n"
    "Brings SETDIR, a set marlet-mkindex made, up to date. Each UPDATE, in the order given, is\n"
    "a nodediff (NODEDIFF.nnn), a full list (a weekly NODELIST.nnn or a daily Z?DAILY.nnn), or\n"
    "an archive holding one (ZIP, LHA/LZH, RAR, 7z, tar, or gzip, bzip2, xz; ARC, ARJ and\n"
    "imploded ZIP through an unpacker on PATH). A diff must start with the first line of the set's list, and the list it\n"
    "makes must have the CRC its new first line states. The set is then rebuilt as marlet-mkindex\n"
    "would make it from the new list, with the private, point and added lists it already has;\n"
    "the new list is NODELIST.nnn after its day number and the old one is removed.\n"
    "\n"
    "For each update one line on standard output:\n"
    "  NODELIST.003: 33583 nodes, CRC 02616 ok: 49 added, 165 removed, 303 changed\n"
    "A diff the set already holds (applied last week) is passed over: nothing to do.\n"
    "A refused update leaves the set as it was. With no UPDATE, an update that was interrupted\n"
    "(killed, a power cut) is finished or undone, and nothing else is done. Two runs on one set\n"
    "never overlap: the second waits for the first.\n"
    "\n"
    "  --dry-run      check and report, change nothing in the set\n"
    "  --report FILE  write every node added (+), removed (-) and changed (~) to FILE\n"
    "  --strict       refuse a full list whose CRC is not the one its header states\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 applied (or nothing to do), 1 refused or failed, 2 a wrong command line.\n";

// A whole file of the set, or an update, within `limit` bytes; false with the message.
bool read_within(const std::string& path, std::uint64_t limit, std::string& out, std::string& error) {
    tools::Input in = tools::read_input(path, limit);
    if (in.status == tools::InputStatus::too_big)
        error = path + " " + in.what + ", past the " + std::to_string(limit) + " bytes it may have";
    else if (in.status == tools::InputStatus::failed)
        error = in.what;
    out = std::move(in.bytes);
    return in.status == tools::InputStatus::ok;
}

int usage_error(const std::string& what) {
    std::fprintf(stderr, "marlet-update: %s\n%s", what.c_str(), usage_line);
    return 2;
}

int refused(const std::string& what) {
    std::fprintf(stderr, "marlet-update: %s\n", what.c_str());
    return 1;
}

std::string join(const std::string& dir, const std::string& name) { return (fs::path(dir) / name).string(); }

// The set as it stands: its list and what a rebuild carries over.
struct Set {
    std::string list_name;  // NODELIST.nnn
    std::string list;
    qmfiles::SetExtras extras;
};

bool read_set(const std::string& dir, Set& set, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = dir + " is not a directory";
        return false;
    }
    if (!fs::exists(fs::symlink_status(join(dir, tools::SET_MANIFEST), ec))) {
        error = dir + " is not a set marlet-mkindex made (it has no " + tools::SET_MANIFEST + ")";
        return false;
    }
    std::vector<std::string> lists;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("NODELIST.", 0) == 0 && tools::is_set_file_name(name) && name != "NODELIST.QMX" &&
            name != "NODELIST.QMA")
            lists.push_back(name);
    }
    if (lists.size() != 1) {
        error = dir + (lists.empty() ? " holds no NODELIST.nnn" : " holds more than one NODELIST.nnn");
        return false;
    }
    set.list_name = lists[0];
    constexpr std::size_t big = qmfiles::PRIVATE_LIMIT;  // as long as a private or point list may be
    if (!read_within(join(dir, set.list_name), qmfiles::RAW_LIMIT, set.list, error)) return false;
    auto optional = [&](const char* name, std::optional<std::string>& into) {
        std::string path = join(dir, name), bytes;
        if (!fs::exists(fs::symlink_status(path, ec))) return true;
        if (!read_within(path, big, bytes, error)) return false;
        into = std::move(bytes);
        return true;
    };
    std::optional<std::string> userlist, added;
    if (!optional("QMNET.PVT", set.extras.private_list) || !optional("QMPOINT.PVT", set.extras.point_list) ||
        !optional("NODELIST.QMA", added) || !optional("USERLIST.QMX", userlist))
        return false;
    if (added) set.extras.added = tools::added_text_from_set(userlist.value_or(""), *added);
    set.extras.names.private_list = join(dir, "QMNET.PVT");
    set.extras.names.point_list = join(dir, "QMPOINT.PVT");
    set.extras.names.added = join(dir, "NODELIST.QMA");
    return true;
}

// A diff is named as one, or its second line is an editing command, or it starts with the first
// line of the set's list without being that list: a diff for this list, however damaged or named,
// is refused as a diff and never taken for a full list.
bool looks_like_diff(const tools::ListInput& in, std::string_view set_list) {
    std::string upper;
    for (char c : tools::base_name(in.name)) upper += ascii_upper(c);
    if (upper.rfind("NODEDIFF", 0) == 0) return true;
    tools::TextLines lines{in.bytes};
    std::string_view first, second;
    if (!lines.next(first)) return false;
    if (lines.next(second) && tools::is_editing_command(second)) return true;
    return first == tools::first_line(set_list) && in.bytes != set_list;
}

struct Options {
    bool dry_run = false, strict = false;
    std::string report;
    std::string dir;
    std::vector<std::string> updates;
};

// One update checked against the set: the new list and its number, or the reason it is refused.
struct Step {
    std::string list;
    unsigned number = 1;
    std::string crc_note;  // "ok", or what is wrong with a full list's CRC
    bool applied_already = false;  // a diff whose list the set already holds: nothing to do
};

bool check_update(const Options& opt, const Set& set, const std::string& path, Step& step, std::string& error) {
    tools::ListInput in;
    bool too_big = false;
    if (!tools::read_list_input(path, qmfiles::RAW_LIMIT, in, too_big, error)) {
        if (too_big) error = path + " " + error + ", past the 16 MiB (16777216 bytes) an index entry can point into; nothing changed";
        return false;
    }
    std::string name = tools::input_name(in);
    if (looks_like_diff(in, set.list)) {
        tools::DiffOutcome out;
        if (!tools::apply_nodediff(set.list, in.bytes, out, error)) {
            // Last week's diff found again (a weekly run with no new one): the set's list already
            // begins with the first line the diff makes, so there is nothing to do.
            const std::string_view made = tools::nodediff_new_first_line(in.bytes);
            if (!made.empty() && made == tools::first_line(set.list)) {
                step.applied_already = true;
                return true;
            }
            error = name + " does not apply to " + set.list_name + ": " + error + "; nothing changed";
            return false;
        }
        if (out.day < 1 || out.day > 999) {
            error = name + ": the new list's first line has no day number; nothing changed";
            return false;
        }
        if (auto n = tools::name_number(in.name); n && *n != out.day) {
            error = name + ": its name says day " + std::to_string(*n) + ", the new list's first line says day " +
                    std::to_string(out.day) + "; nothing changed";
            return false;
        }
        step.list = std::move(out.list);
        step.number = out.day;
        step.crc_note = tools::crc_text(out.crc) + " ok";
        return true;
    }
    const tools::ListHeader header = tools::parse_header(tools::first_line(in.bytes));
    const auto stated = header.crc;
    const unsigned crc = tools::nodelist_crc(in.bytes);
    const std::string problem = tools::crc_problem(name, crc, stated);
    if (!problem.empty() && opt.strict) {
        error = problem + "; refused (--strict), nothing changed";
        return false;
    }
    if (!problem.empty()) std::fprintf(stderr, "marlet-update: warning: %s\n", problem.c_str());
    step.crc_note = tools::crc_text(crc) + (!stated ? " unchecked" : problem.empty() ? " ok" : " wrong");
    step.number = tools::list_number(in);
    if (in.archive == tools::ArchiveKind::none && !tools::name_number(in.path)) {
        // A plain file named without a day: its header's day, as an archive's member would get.
        if (auto day = header.day; day && *day <= 999) step.number = *day;
    }
    step.list = std::move(in.bytes);
    return true;
}

// Holds the set's lock for the life of the run: an flock on the directory itself, so that even
// a dry run, which writes nothing, keeps a writer out while it reads.
class SetLock {
public:
    bool take(const std::string& dir, std::string& error) {
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            error = "cannot open " + dir + ": " + std::strerror(errno);
            return false;
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
        std::fprintf(stderr, "marlet-update: %s is busy with another marlet-update; waiting\n", dir.c_str());
        std::fflush(stderr);
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) {
                error = "cannot lock " + dir + ": " + std::strerror(errno);
                return false;
            }
        return true;
    }
    ~SetLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!options_done && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") options_done = true;
            else if (arg == "--help" || arg == "-h") {
                std::fputs(usage_line, stdout);
                std::fputs(help_text, stdout);
                return 0;
            } else if (arg == "--version") {
                std::puts("marlet-update " MARLET_TOOLS_VERSION);
                return 0;
            } else if (arg == "--dry-run") opt.dry_run = true;
            else if (arg == "--strict") opt.strict = true;
            else if (arg == "--report" || arg.rfind("--report=", 0) == 0) {
                if (arg.size() > 8) opt.report = std::string(arg.substr(9));
                else if (i + 1 < argc) opt.report = argv[++i];
                if (opt.report.empty()) return usage_error("--report needs a file name");
            } else {
                return usage_error("unknown option " + std::string(arg));
            }
            continue;
        }
        if (opt.dir.empty()) opt.dir = std::string(arg);
        else opt.updates.emplace_back(arg);
    }
    if (opt.dir.empty()) return usage_error("SETDIR is needed");

    std::string error;
    SetLock lock;
    if (!lock.take(opt.dir, error)) return refused(error);

    // An update cut short is finished or undone before anything is read from the set.
    if (opt.dry_run) {
        if (tools::set_needs_recovery(opt.dir)) return refused(opt.dir + " holds an interrupted update; run marlet-update " + opt.dir + " to finish or undo it");
    } else {
        tools::SetResult r = tools::recover_set_files(opt.dir);
        for (const auto& n : r.notes) std::printf("marlet-update: %s\n", n.c_str());
        if (!r.ok) return refused(r.error);
        if (opt.updates.empty() && r.notes.empty()) std::printf("marlet-update: %s: nothing to do\n", opt.dir.c_str());
    }
    if (opt.updates.empty()) return 0;

    Set set;
    if (!read_set(opt.dir, set, error)) return refused(error);
    std::vector<std::string> report;
    int status = 0;
    for (const auto& path : opt.updates) {
        Step step;
        if (!check_update(opt, set, path, step, error)) {
            status = refused(error);
            break;
        }
        if (step.applied_already) {
            std::printf("marlet-update: %s was applied already (the set holds %s); nothing to do\n", path.c_str(),
                        set.list_name.c_str());
            std::fflush(stdout);
            continue;
        }
        auto changes = tools::compare_lists(set.list, step.list, !opt.report.empty());
        char name[16];
        std::snprintf(name, sizeof name, "NODELIST.%03u", step.number);
        if (!opt.dry_run) {
            qmfiles::SetExtras extras = set.extras;
            extras.nodelist_number = step.number;
            extras.lock_held = true;  // SetLock above
            extras.refusal_hint = " (move it away, or make the set again with marlet-mkindex --force)";
            extras.names.nodelist = path;
            qmfiles::SetSummary summary;
            if (!qmfiles::write_set(opt.dir, step.list, extras, false, summary, error)) {
                status = refused(error);
                break;
            }
            for (const auto& w : summary.warnings) std::fprintf(stderr, "marlet-update: warning: %s\n", w.c_str());
        }
        std::printf("%s: %zu nodes, CRC %s: %zu added, %zu removed, %zu changed\n", name, changes.new_nodes,
                    step.crc_note.c_str(), changes.added, changes.removed, changes.changed);
        std::fflush(stdout);
        for (auto& line : changes.report) report.push_back(std::move(line));
        set.list = std::move(step.list);
        set.list_name = name;
    }
    if (!opt.report.empty()) {
        std::string text;
        for (const auto& line : report) text += line + "\n";
        if (!qmfiles::write_file(opt.report, text, error)) return refused(error);
    }
    return status;
}
