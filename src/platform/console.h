// The seam between the window kit and the world: keys in, a Screen out, time, the printer,
// suspending around a child process, and the end of the program. Two implementations: the
// terminal console (ncursesw) and the scripted console (tests and benchmarks).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct Screen;

// The time of day as the PC clock gives it.
struct TimeOfDay {
    unsigned hour = 0, minute = 0, second = 0;
};

// Key words: scan code in the high byte, character in the low byte (PC BIOS convention).
using KeyWord = std::uint16_t;
constexpr std::uint8_t scan_of(KeyWord k) { return static_cast<std::uint8_t>(k >> 8); }
constexpr std::uint8_t char_of(KeyWord k) { return static_cast<std::uint8_t>(k & 0xFF); }

class Console {
public:
    virtual ~Console() = default;
    // True when a key is waiting; never blocks.
    virtual bool key_waiting() = 0;
    // Takes the next key, waiting for one if none is waiting.
    virtual KeyWord read_key() = 0;
    // Sleeps until a key is waiting or `max_ms` milliseconds have passed; true when a key waits.
    virtual bool wait_for_input(int max_ms) = 0;
    // Shows the screen (only what changed needs to go out).
    virtual void present(const Screen& screen) = 0;
    // The BIOS timer: 18.2 ticks a second.
    virtual std::uint32_t ticks() = 0;
    virtual TimeOfDay time_of_day() = 0;
    virtual void beep() = 0;
    // Hand the terminal to a child process and take it back.
    virtual void suspend() = 0;
    virtual void resume() = 0;
    // One print job: the bytes of one print command. False, with `error` set, when the
    // destination cannot be opened or the spooler failed.
    virtual bool print_job(std::string_view bytes, std::string& error) = 0;
    // Ends the program with `status`: the terminal console restores the terminal and exits the
    // process; the scripted console throws ProgramEnded so that the test goes on.
    [[noreturn]] virtual void end(int status) = 0;
};

// The console every platform call goes through. Set once by the entry point or by a test.
Console& console();
void set_console(Console* c);

// Thrown by the scripted console's end(); carries the exit status.
struct ProgramEnded {
    int status;
};
