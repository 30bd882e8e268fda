// The console on a real terminal, through ncursesw: CP437 cells shown as Unicode, PC attributes
// as colours, terminal keys as PC key words, the terminal restored on every way out.
#pragma once
#include <memory>
#include <string>

#include "platform/console.h"

// Sets up the terminal; null with `error` set (one clear line for stderr) when standard input
// or output is not a terminal or the terminal lacks what is needed.
std::unique_ptr<Console> open_terminal_console(std::string& error);
