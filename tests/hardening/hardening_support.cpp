/*
 * Drives the program under test with scripted keys and judges the result from its screen and
 * files. The console answers any-key prompts with its own Enter and photographs the screen when a
 * script key is first seen waiting, so wait_for_input, key_waiting and read_key share the flags
 * answering_ and arrived_. The other functions hold no state between calls: two check the main
 * screen, two build index bytes, and one sums up a directory tree for comparison before and after
 * a run.
 */
#include "hardening/hardening_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/kit.h"
#include "tables/state.h"

namespace mrl::hardening {

namespace {

// Prompts that wait for any key and nothing else, by the text they show in the prompt line.
enum class Prompt { None, Pause, PhoneNotFound, BoardNotFound };
// Looks only at row 19, and at raw screen bytes, so the same words elsewhere on the screen do not
// count as a prompt.
Prompt any_key_prompt(const Screen& s) {
    const std::string row = screen_row_bytes(s, 19);
    if (row.find("Press any key to continue.....") != std::string::npos) return Prompt::Pause;
    if (row.find("Phone number not found !!!") != std::string::npos) return Prompt::PhoneNotFound;
    if (row.find("Board was not found in list !!!!") != std::string::npos) return Prompt::BoardNotFound;
    return Prompt::None;
}

// Turns each three-byte line character into one byte, so that a byte position in the heading
// equals a screen column. The replacement never matches the search again, so the loop ends.
std::string cp437(std::string utf8) {
    // The heading's horizontal line, U+2500 in UTF-8, is 0xC4 in code page 437.
    for (std::size_t at; (at = utf8.find("\xE2\x94\x80")) != std::string::npos;) utf8.replace(at, 3, "\xC4");
    return utf8;
}

}  // namespace

// Polling can happen many times for one key; arrived_ keeps the first screen from being
// overwritten. An answer of the console's own starts only in wait_for_input, never here.
bool WatchingConsole::key_waiting() {
    if (answering_) return true;
    bool now = ScriptedConsole::key_waiting();
    if (now && !arrived_) arrive();
    return now;
}

// The prompt is looked for before the script is asked, which keeps script keys for the commands.
// While answering_ is set the early return stops one prompt from being counted twice.
bool WatchingConsole::wait_for_input(int max_ms) {
    if (answering_) return true;
    // These prompts flush waiting keys before they wait, so no key of the script is waiting.
    if (Prompt p = any_key_prompt(kit_screen()); p != Prompt::None) {
        answering_ = true;
        ++answered;
        if (keep_screens) seen.push_back(kit_screen());
        if (p == Prompt::PhoneNotFound) ++phone_not_found;
        if (p == Prompt::BoardNotFound) ++board_not_found;
        return true;
    }
    bool now = ScriptedConsole::wait_for_input(max_ms);
    if (now && !arrived_) arrive();
    return now;
}

KeyWord WatchingConsole::read_key() {
    while (!key_waiting()) wait_for_input(1000);
    // The console's own Enter bypasses on_key and leaves the script untouched.
    if (answering_) {
        answering_ = false;
        return keys::Enter;
    }
    KeyWord k = ScriptedConsole::read_key();
    // Cleared so that the next script key gets a fresh screen; on_key still receives the one saved
    // for this key.
    arrived_ = false;
    if (on_key) on_key(arrival_, k);
    return k;
}

void WatchingConsole::arrive() {
    arrived_ = true;
    arrival_ = kit_screen();
    if (keep_screens) seen.push_back(arrival_);
}

std::string main_frame_problem(const Screen& s) {
    static const std::string heading =
        cp437(" z:n/n.p ──── Sysop ──────── Board ──────────── Place ─── Phone ──────── Baud ");
    static const char* const menus[2][2] = {
        {"  f1 - Help       f3 - For Node  f5 - Phone #   f7 - Sysop      f9  - Shell",
         "  f2 - Edit       f4 - For Net   f6 - Board     f8 - Print      f10 - Exit "},
        {"  f1 - Help       f3 - Marked    f5 - Search    f7 - Region     f10 - Exit",
         "  f2 - Edit       f4 - Current   f6 - Window    f8 - Net        esc - back  "},
    };
    const std::string row0 = screen_row_bytes(s, 0);
    // Columns 0 and 79 hold the corners, checked separately below, so the heading is compared over
    // columns 1 to 78.
    if (row0.substr(1, 78) != heading) return "heading row 0 is \"" + screen_row_utf8(s, 0) + "\"";
    if (s.at(0, 0).ch != 0xC9 || s.at(0, 79).ch != 0xBB) return "top corners of the list window";
    if (s.at(17, 0).ch != 0xC8 || s.at(17, 79).ch != 0xBC) return "bottom corners of the list window";
    for (int r = 1; r <= 16; ++r)
        if (s.at(r, 0).ch != 0xBA || s.at(r, 79).ch != 0xBA)
            return "side border of the list window on row " + std::to_string(r);
    // Both rows must come from the same menu; a row 22 of one with a row 23 of the other is
    // reported as a problem.
    for (auto& menu : menus) {
        bool ok = true;
        for (int i = 0; i < 2; ++i) {
            const std::string want = menu[i];
            if (screen_row_bytes(s, 22 + i).substr(1, want.size()) != want) ok = false;
        }
        if (ok) return "";
    }
    return "menu rows are \"" + screen_row_utf8(s, 22) + "\" / \"" + screen_row_utf8(s, 23) + "\"";
}

// The test against 0 keeps an unset MAIN from matching a zero handle.
bool main_screen_in_front() { return mrl::display_mode == mrl::DISPLAY_BROWSING && mrl::MAIN != 0 && whandle() == mrl::MAIN; }

// Byte order differs within a slot: node_ref goes low byte first, the address words high byte
// first. Net 2000 (0x07D0) is stored as 07 D0.
std::string slot_bytes(std::uint32_t node_ref, std::string_view name, qmfiles::Address a, std::uint8_t type) {
    std::string s(qmfiles::SLOT_SIZE, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(node_ref >> (8 * i));
    // The replaced length equals the inserted length, so the slot keeps its size: long names are
    // cut, short ones stay zero-padded.
    s.replace(qmfiles::NAME_AT, std::min(name.size(), qmfiles::NAME_SIZE), name.substr(0, qmfiles::NAME_SIZE));
    const std::uint16_t words[4] = {a.zone, a.net, a.node, a.point};
    for (int i = 0; i < 4; ++i) {
        s[qmfiles::ADDRESS_AT + 2 * i] = static_cast<char>(words[i] >> 8);
        s[qmfiles::ADDRESS_AT + 2 * i + 1] = static_cast<char>(words[i] & 0xFF);
    }
    s[qmfiles::TYPE_AT] = static_cast<char>(type);
    return s;
}

// Each string must be exactly SLOT_SIZE bytes, or the slots after it shift and the page changes
// length. The header page is that of an empty list, whatever the number of slots.
std::string index_of_slots(const std::vector<std::string>& slots) {
    std::string file = qmfiles::userlist_bytes({}).substr(0, qmfiles::PAGE_SIZE);
    // The i == 0 case gives an empty list one zeroed page. With 33 slots there are two pages, with
    // back references 0 and 1.
    for (std::size_t i = 0; i < slots.size() || i == 0; i += qmfiles::SLOTS) {
        std::string page(qmfiles::PAGE_SIZE, '\0');
        std::uint32_t back = static_cast<std::uint32_t>(i / qmfiles::SLOTS);
        for (int b = 0; b < 4; ++b) page[qmfiles::BACK_REF_AT + b] = static_cast<char>(back >> (8 * b));
        for (std::size_t k = 0; k < qmfiles::SLOTS && i + k < slots.size(); ++k)
            page.replace(qmfiles::SLOTS_AT + qmfiles::SLOT_SIZE * k, qmfiles::SLOT_SIZE, slots[i + k]);
        file += page;
    }
    return file;
}

std::string tree_fingerprint(const std::string& dir) {
    namespace fs = std::filesystem;
    // Sorted by relative path, so the result does not depend on the order in which the directory
    // is read.
    std::map<std::string, std::string> lines;
    auto stamp = [](const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        char t[48];
        std::snprintf(t, sizeof t, " mtime %lld.%09ld", static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec);
        return std::string(t);
    };
    // The iterator does not yield the top directory itself, so it is added here; its time can
    // reveal a file created and then removed.
    lines["."] = "<dir>" + stamp(dir);
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        if (e.is_directory()) {
            lines[rel] = "<dir>" + stamp(e.path());
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        std::uint64_t h = 1469598103934665603ULL;
        for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
        char sum[48];
        std::snprintf(sum, sizeof sum, "%zu bytes fnv %016llx", bytes.size(), static_cast<unsigned long long>(h));
        lines[rel] = sum + stamp(e.path());
    }
    std::string out;
    for (const auto& [name, line] : lines) out += name + ": " + line + "\n";
    return out;
}

}  // namespace mrl::hardening
