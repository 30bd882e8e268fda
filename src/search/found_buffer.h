// The found buffer (the last address, net or sysop search's hits) and the marked list.
#pragma once
#include <array>
#include <cstdint>

namespace mrl {

constexpr int FOUND_PLACES = 200;  // places of each array
constexpr int FOUND_MAX = 199;     // entries stored at most (the 200th place stays 0)
constexpr int MARKED_MAX = 200;

struct found_buffer {
    std::array<std::uint32_t, FOUND_PLACES> refs{};
    std::array<std::uint32_t, FOUND_PLACES> pages{};
    std::int16_t last = 0;
    std::int16_t current = 0;
};

struct marked_list_t {
    std::array<std::uint32_t, MARKED_MAX> refs{};
    std::int16_t count = 0;
};

// Stores node_ref and page at `place`; returns place + 1.
std::int16_t add_node(std::uint32_t* refs, std::uint32_t* pages, std::int16_t place,
                      std::uint32_t node_ref, std::uint32_t page);

// Empties the found buffer for a refill: last 0, both arrays zeroed, current kept.
void clear_found(found_buffer& found);
// grey + (step 1) and grey - (step -1): found.current moved and shown; nothing when
// found.last is below 1.
void step_found(found_buffer& found, int step, const std::uint8_t* colors);
// Ins: the current entry's node_ref appended (refused, with a beep, once 200 are held).
void mark_current(std::uint32_t* marked, std::int16_t& marked_count);
// Del: last 0, refs, pages and marked zeroed, marked_count 0.
void cancel_lists(found_buffer& found, marked_list_t& marked);

}  // namespace mrl
