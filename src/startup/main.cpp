// The entry point: options a POSIX user tries, the terminal console, then the program.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal_console.h"
#include "startup/startup.h"
#include "tables/state.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", mrl::version + 1);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: marlet\n");
            return 0;
        }
    }
    std::string error;
    auto terminal = open_terminal_console(error);
    if (!terminal) {
        std::fprintf(stderr, "marlet: %s\n", error.c_str());
        return 1;
    }
    set_console(terminal.get());
    return mrl::marlet_main();
}
