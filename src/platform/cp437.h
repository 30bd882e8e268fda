// Code page 437 to Unicode, for showing PC text on a modern terminal.
#pragma once
#include <cstdint>
#include <string>

// The Unicode code point that CP437 byte `b` shows as on a PC screen (0x00 and 0x20 show blank).
char32_t cp437_to_unicode(std::uint8_t b);
// Appends the UTF-8 encoding of CP437 byte `b` to `out`.
void append_cp437_utf8(std::string& out, std::uint8_t b);
