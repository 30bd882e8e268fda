// Helpers for the tests of the tools' command lines: the tools' paths, archives made at test time,
// and a whole set directory read back for byte-for-byte comparison.
#pragma once
#include <archive.h>
#include <archive_entry.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/files_support.h"

namespace tool_test {

using files_test::Ran;
using files_test::run;

inline const std::string mkindex = std::string(MARLET_BINARY_DIR) + "/marlet-mkindex";
inline const std::string update = std::string(MARLET_BINARY_DIR) + "/marlet-update";

// An archive written by libarchive: "zip", "7zip", "ustar" or "raw" (one file, no name), members
// as (name, bytes); compressed with `filter` ("gzip", "bzip2", "xz") when one is named.
inline bool write_archive(const std::string& path, const char* format,
                          const std::vector<std::pair<std::string, std::string>>& members, const char* filter = nullptr) {
    archive* a = archive_write_new();
    bool ok = archive_write_set_format_by_name(a, format) == ARCHIVE_OK &&
              (!filter || archive_write_add_filter_by_name(a, filter) == ARCHIVE_OK) &&
              archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (const auto& [name, bytes] : members) {
        if (!ok) break;
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
        ok = archive_write_header(a, e) == ARCHIVE_OK &&
             archive_write_data(a, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
        archive_entry_free(e);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// Every file of a directory, hidden ones too, by name.
inline std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        files[e.path().filename().string()] = files_test::get_file(e.path().string());
    return files;
}

inline bool on_path(const char* program) { return run(std::string("command -v ") + program + " >/dev/null").status == 0; }

}  // namespace tool_test
