// The printer: a file, a device or a spooler command.
#pragma once
#include <string>
#include <string_view>

// Where printed text goes: MARLET_PRINTER names a path (appended to) or "|command" (run by
// /bin/sh, the text on its standard input); unset: "|lp". Returns false with `error` set when
// the destination cannot be opened or the command fails.
bool printer_send(std::string_view bytes, std::string& error);
