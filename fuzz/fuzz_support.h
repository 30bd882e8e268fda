// What every fuzz target shares: a private scratch directory, fresh program state for each
// input, a scripted console, and a check that stops the run when an invariant breaks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/scripted_console.h"

namespace fuzz {

// The scratch directory of this process (made on first use, removed at exit).
const std::string& scratch();
// Writes `bytes` to scratch()/name and returns the full path.
std::string put_file(std::string_view name, std::string_view bytes);
void remove_file(std::string_view name);

// Program state, window kit and console back to the start for one input. The console is the
// one returned; it lives until the next call.
ScriptedConsole& fresh_program();

// Runs `body`, taking the scripted console's end of script and end of program as normal ends.
void run_guarded(const std::function<void()>& body);

// Aborts the run (a finding) with `what` when `ok` is false.
void check(bool ok, const char* what);

// A NUL within the first `size` bytes of `text`.
bool terminated_within(const char* text, std::size_t size);

// Consumes bytes from the front of an input.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
    std::uint8_t u8() { return left_ ? (--left_, *p_++) : 0; }
    std::uint16_t u16() { std::uint16_t hi = u8(); return static_cast<std::uint16_t>(hi << 8 | u8()); }
    std::uint32_t u32() { std::uint32_t hi = u16(); return hi << 16 | u16(); }
    // Up to `n` bytes (fewer at the end).
    std::string_view take(std::size_t n) {
        n = n < left_ ? n : left_;
        std::string_view s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        return s;
    }
    std::string_view rest() { return take(left_); }
    std::size_t left() const { return left_; }

private:
    const std::uint8_t* p_;
    std::size_t left_;
};

}  // namespace fuzz
