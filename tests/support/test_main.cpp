// The test program's main: GoogleTest's, and after every failed assertion the whole screen the
// test looks at (see screen_dump.h), so that a failure shows what was on it.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/screen_dump.h"

namespace {

class ScreenPrinter : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed()) return;
        const std::string dump = mrl::test::ScreenOnFailure::current();
        if (dump.empty()) return;
        std::printf("The screen at this failure:\n%s", dump.c_str());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenPrinter);
    return RUN_ALL_TESTS();
}
