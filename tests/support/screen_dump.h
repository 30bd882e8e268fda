// The whole screen as the failure message of a screen assertion: every row numbered, between
// bars that show where it ends. A test's fixture names the screen it looks at (the kit's, a
// tmux pane); the test program prints that screen after every failed assertion.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace mrl::test {

// The rows of `screen` (UTF-8) or `rows` (a tmux pane's), one a line: " 7|...|".
std::string screen_dump(const Screen& screen);
std::string screen_dump(const std::vector<std::string>& rows);

// While it lives, `dump` gives the screen shown after a failed assertion (the latest one made
// wins, so a pane opened inside a test goes before its fixture's kit screen).
class ScreenOnFailure {
public:
    explicit ScreenOnFailure(std::function<std::string()> dump);
    ~ScreenOnFailure();
    ScreenOnFailure(const ScreenOnFailure&) = delete;
    ScreenOnFailure& operator=(const ScreenOnFailure&) = delete;

    // The dump of the latest screen named, "" when none is.
    static std::string current();

private:
    std::function<std::string()> dump_;
};

}  // namespace mrl::test
