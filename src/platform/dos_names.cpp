// DOS names on POSIX. DOS names are case-blind and use backslashes and drive letters; files
// unpacked on Linux are often lower case, and a DOSBox drive is just a directory. So names are
// mapped component by component, falling back to a case-blind match only when the exact name is
// absent (the exact name always wins, and nothing is scanned when it exists).
#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/text.h"

namespace {

bool entry_exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The name in `dir` (a path ending in '/', or "" for the current directory) that matches
// `component` without regard to case; the component itself when nothing matches. When several
// names differ only in case, the smallest wins, so the choice does not hang on directory order.
// DOS ignores blanks at the end of a name (its names are blank-padded fields), so they are
// dropped unless a name with them really exists.
std::string match_component(const std::string& dir, std::string component) {
    if (component == "." || component == ".." || entry_exists(dir + component)) return component;
    while (component.size() > 1 && component.back() == ' ') component.pop_back();
    if (entry_exists(dir + component)) return component;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return component;
    std::string best;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (ascii_same_nocase(name, component) && (best.empty() || name < best)) best = name;
    }
    ::closedir(d);
    return best.empty() ? component : best;
}


// DOS pattern matching for one part of a name (base or extension): '*' matches the rest of the
// part, '?' one character or nothing at the end of the part, anything else itself without
// regard to case.
bool match_part(std::string_view pat, std::string_view name) {
    std::size_t i = 0;
    for (char p : pat) {
        if (p == '*') return true;
        if (p == '?') {
            if (i < name.size()) ++i;
            continue;
        }
        if (i >= name.size() || ascii_lower(name[i]) != ascii_lower(p)) return false;
        ++i;
    }
    return i == name.size();
}

// The part after the last dot is the extension; a name without a dot has none, so "NODELIST.*"
// also finds a plain NODELIST, as DOS does.
bool dos_match(std::string_view pattern, std::string_view name) {
    auto split = [](std::string_view s) {
        std::size_t dot = s.rfind('.');
        if (dot == std::string_view::npos) return std::pair{s, std::string_view{}};
        return std::pair{s.substr(0, dot), s.substr(dot + 1)};
    };
    auto [pbase, pext] = split(pattern);
    auto [nbase, next] = split(name);
    return match_part(pbase, nbase) && match_part(pext, next);
}

}  // namespace

std::string dos_to_posix(std::string_view dos_name) {
    std::string name(dos_name);
    std::replace(name.begin(), name.end(), '\\', '/');

    std::string out;  // the mapped prefix, ending in '/' once it is a directory
    std::size_t pos = 0;
    if (name.size() >= 2 && name[1] == ':' && is_ascii_letter(name[0])) {
        char var[] = "MARLET_DRIVE_X";
        var[sizeof var - 2] = ascii_upper(name[0]);
        std::string root = env_value(var);
        if (root.empty()) return "";
        out = root;
        if (out.back() != '/') out += '/';
        pos = 2;
        while (pos < name.size() && name[pos] == '/') ++pos;  // "C:\x" and "C:x" alike from the root
    } else if (!name.empty() && name[0] == '/') {
        out = "/";
        pos = 1;
    }

    while (pos < name.size()) {
        std::size_t slash = name.find('/', pos);
        std::string component = name.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!component.empty()) {
            out += match_component(out, component);
            if (slash != std::string::npos) out += '/';
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return out;
}

std::string searchpath(std::string_view name) {
    auto is_file = [](const std::string& path) {
        struct stat st;
        return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    };
    std::string here = dos_to_posix(name);
    if (is_file(here)) {
        if (here[0] == '/') return here;
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) return std::string(cwd) + "/" + here;
        return here;
    }
    for (std::string& dir : path_directories()) {
        if (dir.empty()) continue;  // the current directory, searched already
        if (dir.back() != '/') dir += '/';
        std::string full = dos_to_posix(dir + std::string(name));
        if (is_file(full)) return full;
    }
    return "";
}

std::vector<std::string> path_directories() {
    std::vector<std::string> dirs;
    const std::string path = env_value("PATH");
    for (std::size_t pos = 0;;) {
        std::size_t colon = path.find(':', pos);
        dirs.push_back(path.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos));
        if (colon == std::string::npos) return dirs;
        pos = colon + 1;
    }
}

std::vector<std::string> find_files_matching(std::string_view dos_pattern) {
    std::string pattern(dos_pattern);
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    std::size_t cut = pattern.rfind('/');
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    std::string dir = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
    std::string last = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    while (!last.empty() && last.back() == ' ') last.pop_back();  // a blank-padded DOS name

    std::string posix_dir = dir.empty() ? "" : dos_to_posix(dir);
    std::vector<std::string> found;
    if (!dir.empty() && posix_dir.empty()) return found;  // unmapped drive
    if (!posix_dir.empty() && posix_dir.back() != '/') posix_dir += '/';

    DIR* d = ::opendir(posix_dir.empty() ? "." : posix_dir.c_str());
    if (!d) return found;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name.empty() || name[0] == '.') continue;  // hidden, and "." and ".."
        if (!dos_match(last, name)) continue;
        struct stat st;
        if (::stat((posix_dir + std::string(name)).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.emplace_back(name);
    }
    ::closedir(d);
    return found;
}

std::string env_value(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
