// What the hardening scenarios share: a console that answers the searches' pauses by itself and
// watches the screen at every key, a check of the main screen's frame, and byte-level builders
// of damaged index pages.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scripted_console.h"
#include "platform/screen.h"
#include "writers/qm_files.h"

namespace mrl::hardening {

// A scripted console that
// - answers every prompt that only waits for "any key" (the searches' pause, the not-found
//   messages) with Enter of its own, so that a script need not know how many hits a damaged
//   file gives; the script's own keys go only to the commands;
// - calls on_key, when the program takes a key of the script, with the screen as it was when
//   that key arrived (what the user saw when pressing it); keeps those screens when asked.
class WatchingConsole : public ScriptedConsole {
public:
    std::function<void(const Screen&, KeyWord)> on_key;
    int answered = 0;              // prompts answered by the console itself
    int phone_not_found = 0;       // of them, the phone search's "not found"
    int board_not_found = 0;       // and the board search's
    bool keep_screens = false;     // keep in `seen` the screen at every key, its own answers too
    std::vector<Screen> seen;

    bool key_waiting() override;
    KeyWord read_key() override;
    bool wait_for_input(int max_ms) override;

private:
    void arrive();
    bool answering_ = false;  // an answer of our own is waiting
    bool arrived_ = false;    // a key of the script is waiting, its screen in arrival_
    Screen arrival_{};
};

// "" when `s` shows the main screen's frame whole: the list window's borders and heading, and
// the main or the print menu in rows 22 and 23; else what is wrong.
std::string main_frame_problem(const Screen& s);
// True when the active window is the list and display_mode is DISPLAY_BROWSING: the main screen is in front.
bool main_screen_in_front();

// A slot of an index page, as bytes.
std::string slot_bytes(std::uint32_t node_ref, std::string_view name, qmfiles::Address a, std::uint8_t type);
// A whole USERLIST.QMX: the writers' header page, then `slots` packed 32 to a page (the last
// page padded with zero slots).
std::string index_of_slots(const std::vector<std::string>& slots);

// Every file and directory below `dir`, one a line: name, size, FNV-1a checksum of its bytes and
// modification time (to prove that nothing was written, not even the same bytes again).
std::string tree_fingerprint(const std::string& dir);

}  // namespace mrl::hardening
