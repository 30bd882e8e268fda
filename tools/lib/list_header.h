// The first line of a nodelist: its day number and CRC, and the CRC a list's bytes actually have.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// CRC-16 (polynomial 0x1021, initial 0, no reflection, no final XOR) of the list from the first
// byte of its second line to its end, as if every line ended in CR LF, stopping at a Ctrl-Z.
std::uint16_t nodelist_crc(std::string_view list);

// The first line without its line end (the whole text when it has no LF).
std::string_view first_line(std::string_view text);

struct ListHeader {
    std::optional<unsigned> day;   // "Day number nnn": the number before the last colon
    std::optional<unsigned> crc;   // the decimal number after the last colon, 0-65535
};
// Reads the header the way lists are meant to be read: the last colon, the CRC after it and the
// day of issue scanned back from it. Fields that are not there stay empty.
ListHeader parse_header(std::string_view line);

// "NAME: CRC 42011, the header says 18117" when the list's first line states a CRC the list does
// not have; "" when it has that CRC or states none.
std::string crc_mismatch(std::string_view name, std::string_view list);

// The same warning from a CRC already worked out and the one the header states (if any).
std::string crc_problem(std::string_view name, unsigned actual, std::optional<unsigned> stated);

// "02616": a CRC as lists print it.
std::string crc_text(unsigned crc);

// The number a file name carries: a three-digit extension 001-999 ("NODEDIFF.003" -> 3).
std::optional<unsigned> name_number(std::string_view file_name);

// The base name of a path (after the last '/').
std::string_view base_name(std::string_view path);

}  // namespace tools
