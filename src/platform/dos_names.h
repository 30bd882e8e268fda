// DOS names as POSIX paths, the PATH search, directory search and the environment.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// A DOS name (backslashes, optional drive letter X:) as a POSIX path. Backslashes become
// slashes; drive X: maps to the directory in MARLET_DRIVE_X; each component is matched
// case-insensitively when the exact name does not exist; blanks at the end of a component are
// ignored, as DOS ignores them. An unmapped drive gives "" (the name cannot be opened).
std::string dos_to_posix(std::string_view dos_name);

// "name" in the current directory, then in each directory of PATH in order; the full name
// found, or "" when there is none.
std::string searchpath(std::string_view name);

// The entries of PATH in order, as written: an empty one is the current directory.
std::vector<std::string> path_directories();

// Directory search for a DOS pattern such as "C:\FD\NODELIST\NODELIST.*" (wildcards * and ?
// in the last component, matched without regard to case). Ordinary files only (no
// directories, no hidden files), in the directory's own order. Yields bare entry names.
std::vector<std::string> find_files_matching(std::string_view dos_pattern);

// The value of an environment variable; "" when it is not set.
std::string env_value(const char* name);
