/*
 * Formats screens as numbered rows and keeps a stack of the dump functions now alive, the last of
 * which current() calls.
 */
#include "support/screen_dump.h"

#include <algorithm>
#include <cstdio>

namespace mrl::test {

namespace {

// A local static is built on first use, so it is ready even for an object made during static
// initialisation.
std::vector<const std::function<std::string()>*>& named() {
    static std::vector<const std::function<std::string()>*> screens;
    return screens;
}

std::string numbered(int row, const std::string& text) {
    char n[8];
    std::snprintf(n, sizeof n, "%2d|", row);
    return n + text + "|\n";
}

}  // namespace

std::string screen_dump(const Screen& screen) {
    std::string out;
    for (int r = 0; r < Screen::rows; ++r) out += numbered(r, screen_row_utf8(screen, r));
    return out;
}

std::string screen_dump(const std::vector<std::string>& rows) {
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) out += numbered(static_cast<int>(r), rows[r]);
    return out;
}

ScreenOnFailure::ScreenOnFailure(std::function<std::string()> dump) : dump_(std::move(dump)) {
    // The list holds the address of the member, so the object must stay where it was made.
    named().push_back(&dump_);
}

ScreenOnFailure::~ScreenOnFailure() {
    auto& v = named();
    // Removes by address, so objects may go in any order.
    v.erase(std::remove(v.begin(), v.end(), &dump_), v.end());
}

std::string ScreenOnFailure::current() { return named().empty() ? std::string() : (*named().back())(); }

}  // namespace mrl::test
