// The real nodelists the tests read: the folder MARLET_SHARED_DATA names in the environment when
// it is set (a clone or worktree without ../shared beside it), else the one the build names.
#pragma once
#include <string>
#include <string_view>

namespace mrl::test {

// The folder looked in, whether it is there or not (for the message of a skipped test).
std::string shared_data_where();
// That folder, or "" when it is absent.
std::string shared_data_dir();
// The file `name` in it, or "" when it is absent.
std::string shared_data_file(std::string_view name);
// The bytes of that file, or "" when it is absent.
std::string shared_data_bytes(std::string_view name);

}  // namespace mrl::test
