// Start-up, file discovery and the orderly end.
#pragma once
#include <cstdint>

namespace mrl {

// The program as the entry point runs it once the console is set: saves the cursor, prepares
// the screen, finds and opens the files, then runs the main screen until the exit sequence.
// Returns the exit status only when start-up fails (the exit sequence ends the program itself).
int marlet_main();

// Opens every file and sets the globals; 1 on success, 0 after a failure (already reported).
std::int16_t find_files();

// Closes the program's files and all windows.
void end_session();

// end_session, cursor shown and placed at savex, savey - 1, end with status 0.
[[noreturn]] void exit_sequence();

}  // namespace mrl
