/*
 * Gives a fuzz target files on disk and a fresh program for each input. The directory is made
 * once, by whichever of put_file, remove_file or fresh_program first calls scratch(), and file
 * names are reused within it. Failures to set up or to hold an invariant abort the process.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/kit.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "tables/state.h"

namespace fuzz {

namespace {

std::string make_scratch() {
    std::string dir = mrl::test::make_temp_dir("marlet-fuzz");
    if (dir.empty()) {
        std::perror("marlet fuzz: cannot make a scratch directory");
        std::abort();
    }
    // Static because the capture-free exit handler needs it; constructed before atexit registers
    // the handler, so it is destroyed only after the handler has run.
    static std::string for_atexit;
    for_atexit = dir;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(for_atexit, ec);
    });
    return dir;
}

std::unique_ptr<ScriptedConsole> current;

}  // namespace

const std::string& scratch() {
    static const std::string dir = make_scratch();
    return dir;
}

std::string put_file(std::string_view name, std::string_view bytes) {
    std::string path = scratch() + "/" + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "marlet fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

void remove_file(std::string_view name) {
    std::error_code ec;
    std::filesystem::remove(scratch() + "/" + std::string(name), ec);
}

ScriptedConsole& fresh_program() {
    scratch();
    // Unset first, since the assignment below destroys the previous console.
    set_console(nullptr);
    current = std::make_unique<ScriptedConsole>();
    mrl::test::fresh_program(*current);
    return *current;
}

void run_guarded(const std::function<void()>& body) {
    mrl::test::run_catching([&] {
        body();
        return 0;
    });
}

// Aborts rather than throws, so run_guarded cannot take a failure for a normal end.
void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "marlet fuzz: invariant broken: %s\n", what);
    std::abort();
}

// With size 4, "abc" passes at index 3; size 0 gives false.
bool terminated_within(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (text[i] == '\0') return true;
    return false;
}

}  // namespace fuzz
