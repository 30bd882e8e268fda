// Fresh hidden temporaries, created exclusively so that nothing already at a name (a symlink,
// someone's own file) is ever followed or overwritten, and whole writes to them.
#pragma once
#include <string>
#include <string_view>

namespace tools {

// Creates ".NAME.xxxxxx" (six random letters and digits) in the directory `dfd` for writing,
// with O_CREAT|O_EXCL|O_NOFOLLOW and the mode 0666 less the umask. Returns the descriptor and
// the name in `temp`; -1 with `err` set on failure.
int create_temporary(int dfd, const std::string& name, std::string& temp, int& err);

// True when `temp` is a name create_temporary() makes for `name`.
bool is_temporary_name_for(std::string_view temp, std::string_view name);

// Writes all of `bytes` (again after EINTR); false with errno set on failure.
bool write_all(int fd, std::string_view bytes);

// Writes `bytes`, syncs and closes fd; false with `err` set on failure (fd closed either way).
bool fill_and_close(int fd, std::string_view bytes, int& err);

// Replaces `name` in the directory `dfd` by a filled temporary renamed over it, so that nothing
// at the name is written through and a reader sees the old bytes or the new ones; the temporary
// is removed on failure. False with `err` set on failure.
bool replace_by_rename(int dfd, const std::string& name, std::string_view bytes, int& err);

}  // namespace tools
