/*
 * Resets the program's state and window kit around a run and turns its ways of ending into a
 * RunResult.
 */
#include "support/program.h"

#include "platform/kit.h"
#include "startup/startup.h"
#include "tables/state.h"

namespace mrl::test {

void fresh_program(ScriptedConsole& console) {
    set_console(&console);
    reset_state();
    videoinit();
}

void end_program() {
    wcloseall();
    reset_state();
    videoinit();
    set_console(nullptr);
}

// Any other exception passes through to the caller. When the script runs out, ended stays false
// and status stays -1.
RunResult run_catching(const std::function<int()>& body) {
    RunResult r;
    try {
        r.status = body();
        r.ended = true;
    } catch (const ProgramEnded& e) {
        r.ended = true;
        r.status = e.status;
    } catch (const ScriptEnded&) {
        r.script_ended = true;
    }
    return r;
}

RunResult run_program(ScriptedConsole& console) {
    set_console(&console);
    return run_catching([] { return marlet_main(); });
}

}  // namespace mrl::test
