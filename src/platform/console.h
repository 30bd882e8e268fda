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

// The BIOS timer: 18.2 ticks a second (182 in ten), counted from midnight.
constexpr std::uint64_t MS_PER_DAY = 86400000;
constexpr std::uint32_t TICKS_PER_DAY = static_cast<std::uint32_t>(MS_PER_DAY * 182 / 10000);  // 1572480
// The count at `ms` milliseconds after midnight (from 0 again at the next midnight).
constexpr std::uint32_t ticks_at(std::uint64_t ms) { return static_cast<std::uint32_t>(ms % MS_PER_DAY * 182 / 10000); }
// Milliseconds in which at least `ticks` ticks pass.
constexpr std::uint64_t ms_for_ticks(std::uint64_t ticks) { return (ticks * 10000 + 181) / 182; }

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
    // The BIOS timer's count (ticks_at the time of day).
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
