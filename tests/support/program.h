// The program in-process for one test, fuzz input or benchmark run: state, window kit and
// console back to the start, and a run that takes the program's end (exit through the console)
// and the script running out as ends rather than escapes.
#pragma once
#include <functional>

#include "platform/scripted_console.h"

namespace mrl::test {

// Program state and window kit back to the start, with `console` as the console.
void fresh_program(ScriptedConsole& console);
// Every window closed, state and kit back to the start, no console: what a run leaves behind.
void end_program();

// How a run of the program ended.
struct RunResult {
    bool ended = false;         // the program ended (returned or ended through the console)
    int status = -1;            // its exit status when it ended
    bool script_ended = false;  // the program was still waiting when the script ran out
};

// Runs `body` (the program, or the part of it under test, returning its exit status).
RunResult run_catching(const std::function<int()>& body);
// Runs mrl::marlet_main() with `console` as the console.
RunResult run_program(ScriptedConsole& console);

}  // namespace mrl::test
