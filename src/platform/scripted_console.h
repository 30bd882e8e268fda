// A console for tests and benchmarks: keys come from a script, time is virtual, the presented
// screen and every print job are kept, and the end of the program becomes a ProgramEnded
// exception that the test catches (the test process goes on).
//
// Script steps are consumed in order:
//   key(k)        pressed when the program next waits for input (it is not waiting before)
//   typeahead(k)  already waiting the next time the program looks, even without waiting
//   key_after_polls(n, k)  becomes waiting at the n-th look for a waiting key (a key pressed
//                 in the middle of a scan); delivered at once if the program waits first
//   idle(t)       t timer ticks pass with no key while the program waits
// When the script is used up and the program waits for a key, ScriptEnded is thrown.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"  // the key words a script presses
#include "platform/screen.h"

struct ScriptEnded {};

class ScriptedConsole : public Console {
public:
    ScriptedConsole& key(KeyWord k);
    ScriptedConsole& keys(std::initializer_list<KeyWord> ks);
    ScriptedConsole& text(std::string_view ascii);  // typed characters, each with its scan code
    ScriptedConsole& typeahead(KeyWord k);
    ScriptedConsole& key_after_polls(int polls, KeyWord k);
    ScriptedConsole& idle(std::uint32_t ticks);

    bool script_done() const { return steps_.empty() && waiting_.empty(); }
    void set_time_of_day(TimeOfDay t);  // the clock at virtual time 0
    std::uint64_t elapsed_ms() const { return now_ms_; }

    // What the program printed: every job, and all of them joined.
    std::vector<std::string> jobs;
    std::string printed() const;
    bool printer_fails = false;  // the destination "cannot be opened"
    int beeps = 0;
    int suspends = 0, resumes = 0;
    int presents = 0;
    Screen last_presented{};

    bool key_waiting() override;
    KeyWord read_key() override;
    bool wait_for_input(int max_ms) override;
    void present(const Screen& screen) override;
    std::uint32_t ticks() override;
    TimeOfDay time_of_day() override;
    void beep() override { ++beeps; }
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    bool print_job(std::string_view bytes, std::string& error) override;
    [[noreturn]] void end(int status) override;

private:
    enum class Kind { Key, Typeahead, PollKey, Idle };
    struct Step {
        Kind kind;
        KeyWord key;
        std::uint64_t amount;  // polls left, or idle milliseconds left
    };
    std::deque<Step> steps_;
    std::deque<KeyWord> waiting_;
    std::uint64_t now_ms_ = 0;
    TimeOfDay start_{12, 0, 0};
};

// The key word a US PC keyboard gives for an ASCII character (scan code and character).
KeyWord key_for_char(char c);
