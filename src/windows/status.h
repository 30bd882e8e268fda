// The status rows under the list and the clock, kept up to date by the keyboard idle hook.
#pragma once
#include <cstdint>

namespace mrl {
// The idle hook: rewrites the status rows and the clock while display_mode is DISPLAY_BROWSING.
void clock_entry();
// Writes the two status rows for slot line + 16 * half into the active window from its cursor.
void display_status(std::int16_t line, std::int32_t half, const std::uint8_t* colors);
}  // namespace mrl
