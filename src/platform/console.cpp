/*
 * Holds one unowned pointer to the current console; asking before it is set aborts.
 */
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

namespace {
Console* g_console = nullptr;
}

Console& console() {
    if (!g_console) {
        std::fputs("marlet: no console set\n", stderr);
        std::abort();
    }
    return *g_console;
}

void set_console(Console* c) { g_console = c; }
