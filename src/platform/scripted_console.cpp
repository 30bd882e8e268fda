/*
 * Plays a queue of scripted steps as keyboard input and simulated time, and keeps what is
 * presented and printed. Builder calls append steps; polling and waiting consume them from the
 * front, moving keys into a waiting queue that read_key empties. Time passes only when a wait
 * meets an idle step, so clock readings depend on the script alone.
 */
#include "platform/scripted_console.h"

#include <algorithm>

ScriptedConsole& ScriptedConsole::key(KeyWord k) {
    steps_.push_back(Step{Kind::Key, k, 0});
    return *this;
}

ScriptedConsole& ScriptedConsole::keys(std::initializer_list<KeyWord> ks) {
    for (KeyWord k : ks) key(k);
    return *this;
}

ScriptedConsole& ScriptedConsole::text(std::string_view ascii) {
    for (char c : ascii) key(key_for_char(c));
    return *this;
}

ScriptedConsole& ScriptedConsole::typeahead(KeyWord k) {
    steps_.push_back(Step{Kind::Typeahead, k, 0});
    return *this;
}

// At least one poll, because key_waiting decrements the unsigned count before testing it and zero
// would wrap round.
ScriptedConsole& ScriptedConsole::key_after_polls(int polls, KeyWord k) {
    steps_.push_back(Step{Kind::PollKey, k, static_cast<std::uint64_t>(std::max(polls, 1))});
    return *this;
}

ScriptedConsole& ScriptedConsole::idle(std::uint32_t ticks) {
    steps_.push_back(Step{Kind::Idle, 0, ms_for_ticks(ticks)});
    return *this;
}

void ScriptedConsole::set_time_of_day(TimeOfDay t) { start_ = t; }

std::string ScriptedConsole::printed() const {
    std::string all;
    for (const auto& j : jobs) all += j;
    return all;
}

// A plain key or an idle step at the front stays hidden from polls; only wait_for_input gets past
// it.
bool ScriptedConsole::key_waiting() {
    if (!waiting_.empty()) return true;
    if (steps_.empty()) return false;
    Step& s = steps_.front();
    if (s.kind == Kind::Typeahead || (s.kind == Kind::PollKey && --s.amount == 0)) {
        waiting_.push_back(s.key);
        steps_.pop_front();
        return true;
    }
    return false;
}

// A key step is delivered at once, even with polls left to count. An idle step uses up at most
// max_ms per call, at least 1 so that a zero time-out still makes progress.
bool ScriptedConsole::wait_for_input(int max_ms) {
    if (!waiting_.empty()) return true;
    if (steps_.empty()) throw ScriptEnded{};
    Step& s = steps_.front();
    if (s.kind != Kind::Idle) {
        waiting_.push_back(s.key);
        steps_.pop_front();
        return true;
    }
    std::uint64_t d = std::min<std::uint64_t>(s.amount, static_cast<std::uint64_t>(std::max(max_ms, 1)));
    now_ms_ += d;
    s.amount -= d;
    if (s.amount == 0) steps_.pop_front();
    return false;
}

// An idle of 2500 ms takes three waits (1000, 1000, 500) before the next key; an exhausted script
// leaves by ScriptEnded.
KeyWord ScriptedConsole::read_key() {
    while (waiting_.empty()) wait_for_input(1000);
    KeyWord k = waiting_.front();
    waiting_.pop_front();
    return k;
}

void ScriptedConsole::present(const Screen& screen) {
    last_presented = screen;
    ++presents;
}

std::uint32_t ScriptedConsole::ticks() {
    std::uint64_t ms = (start_.hour * 3600ULL + start_.minute * 60ULL + start_.second) * 1000ULL + now_ms_;
    return ticks_at(ms);
}

// Wraps at midnight: 23:59:59 plus 2000 ms gives 86401, hence 00:00:01.
TimeOfDay ScriptedConsole::time_of_day() {
    std::uint64_t s = (start_.hour * 3600ULL + start_.minute * 60ULL + start_.second) + now_ms_ / 1000;
    s %= 86400;
    return TimeOfDay{static_cast<unsigned>(s / 3600), static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60)};
}

bool ScriptedConsole::print_job(std::string_view bytes, std::string& error) {
    if (printer_fails) {
        error = "printer not ready";
        return false;
    }
    jobs.emplace_back(bytes);
    return true;
}

void ScriptedConsole::end(int status) { throw ProgramEnded{status}; }

