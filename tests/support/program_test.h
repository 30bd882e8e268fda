// The fixture of the in-process tests: a fresh program on a scripted console with a colour set
// whose elements all differ, put back at the end of the test; a failure shows the kit's screen.
#pragma once
#include <gtest/gtest.h>

#include "platform/kit.h"
#include "platform/scripted_console.h"
#include "support/colours.h"
#include "support/program.h"
#include "support/screen_dump.h"

namespace mrl::test {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_program(console);
        use_distinct_colours();
    }
    void TearDown() override { end_program(); }

    ScriptedConsole console;
    ScreenOnFailure show_screen_{[] { return screen_dump(kit_screen()); }};
};

}  // namespace mrl::test
