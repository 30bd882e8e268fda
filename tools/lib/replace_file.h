// Replaces one whole file so that it is never seen half-written: the bytes go to a fresh
// temporary beside it (created exclusively, synced) that is then renamed over it. A failure,
// a full disk or a kill leaves the file as it was.
#pragma once
#include <string>
#include <string_view>

namespace tools {

// A path naming a symlink replaces the file the link leads to. A path naming something that
// is not a regular file (a terminal, a pipe, /dev/null) is written in place: there is no file to
// keep. False, with `error` ("cannot write PATH: ..."), on failure.
bool replace_file(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace tools
