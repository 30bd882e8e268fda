// Reads a whole input file (a nodelist, a private or point list, added nodes, ...) that may be a
// pipe, a device or a huge sparse file, without ever holding more than its limit plus one byte.
#pragma once
#include <cstdint>
#include <string>

namespace tools {

enum class InputStatus { ok, too_big, failed };

struct Input {
    InputStatus status = InputStatus::failed;
    std::string bytes;  // the whole content when ok
    // too_big: how it is past the limit, to follow the file's name in a message ("is 4294967296
    // bytes" when its size is known, else "holds more than 16777216 bytes"); failed: the whole
    // message ("cannot read FILE: ...").
    std::string what;
};

// Regular files past `limit` are refused from their size without being read; anything else is
// read until `limit` + 1 bytes have come.
Input read_input(const std::string& path, std::uint64_t limit);

}  // namespace tools
