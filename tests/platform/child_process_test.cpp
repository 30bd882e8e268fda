// Starting children: both ways a child is started (the interpreter with the terminal handed over,
// and the print command) hand it a clean signal state, and a program that cannot start is told.
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/printer.h"
#include "platform/scripted_console.h"
#include "support/files_support.h"
#include "support/temp_dir.h"

namespace {

using files_test::get_file;

// Signals this program ignores at one time or another; SIGCHLD stays out, since ignoring it
// would reap the children before they can be waited for.
constexpr int kIgnorable[] = {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGTERM,
                              SIGHUP, SIGWINCH, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};

// Ignores every signal above for the life of the object, as a parent at its worst would.
class IgnoringEverything {
public:
    IgnoringEverything() {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        for (std::size_t i = 0; i < std::size(kIgnorable); ++i) sigaction(kIgnorable[i], &ign, &old_[i]);
    }
    ~IgnoringEverything() {
        for (std::size_t i = 0; i < std::size(kIgnorable); ++i) sigaction(kIgnorable[i], &old_[i], nullptr);
    }

private:
    struct sigaction old_[std::size(kIgnorable)];
};

// The "SigIgn:" or "SigBlk:" mask of a saved /proc/<pid>/status; ~0 when it is missing.
unsigned long long mask_in(const std::string& status, const std::string& field) {
    std::size_t at = status.find(field + ":");
    if (at == std::string::npos) return ~0ull;
    return std::strtoull(status.c_str() + at + field.size() + 1, nullptr, 16);
}

void expect_clean(const std::string& status, const char* how) {
    ASSERT_FALSE(status.empty()) << how << ": the child saved nothing";
    const unsigned long long ignored = mask_in(status, "SigIgn");
    for (int sig : kIgnorable) EXPECT_EQ(ignored & (1ull << (sig - 1)), 0u) << how << ": signal " << sig << " stays ignored";
    EXPECT_EQ(mask_in(status, "SigBlk"), 0u) << how;
}

class ChildStart : public ::testing::Test {
protected:
    void SetUp() override {
        dir = mrl::test::make_temp_dir("marlet-child");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
};

TEST_F(ChildStart, InterpreterStartsWithDefaultSignals) {
    const std::string script = dir + "/shell";
    std::ofstream(script) << "#!/bin/sh\nexec cat /proc/self/status > '" << dir << "/status'\n";
    ::chmod(script.c_str(), 0700);
    ScriptedConsole con;
    set_console(&con);
    {
        IgnoringEverything ign;
        EXPECT_EQ(run_command_interactive(script), 0);
    }
    set_console(nullptr);
    expect_clean(get_file(dir + "/status"), "interpreter");
}

TEST_F(ChildStart, PrintCommandStartsWithDefaultSignals) {
    const std::string cmd = "|exec cat /proc/self/status > '" + dir + "/status'";
    ::setenv("MARLET_PRINTER", cmd.c_str(), 1);
    std::string error;
    {
        IgnoringEverything ign;
        EXPECT_TRUE(printer_send("x", error)) << error;
    }
    ::unsetenv("MARLET_PRINTER");
    expect_clean(get_file(dir + "/status"), "print command");
}

// A parent that ignores SIGCHLD (some daemons and door launchers do) hands that on: the kernel
// would then reap each child before it is waited for, and a print or a shell that went well
// would be told as a failure.
TEST_F(ChildStart, ChildrenAreWaitedForWhenTheParentIgnoredSigchld) {
    struct sigaction ign {}, old {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ASSERT_EQ(sigaction(SIGCHLD, &ign, &old), 0);

    const std::string cmd = "|cat > '" + dir + "/printed'";
    ::setenv("MARLET_PRINTER", cmd.c_str(), 1);
    std::string error;
    EXPECT_TRUE(printer_send("text\r\n", error)) << error;
    ::unsetenv("MARLET_PRINTER");
    EXPECT_EQ(get_file(dir + "/printed"), "text\r\n");

    ScriptedConsole con;
    set_console(&con);
    EXPECT_EQ(run_command_interactive("exit 3"), 3);
    set_console(nullptr);

    sigaction(SIGCHLD, &old, nullptr);
}

TEST_F(ChildStart, ProgramThatCannotStartIsToldApart) {
    errno = 0;
    EXPECT_EQ(spawn_child({dir + "/missing"}), -1);
    EXPECT_EQ(errno, ENOENT);
    const std::string plain = dir + "/plain";
    std::ofstream(plain) << "not a program\n";
    errno = 0;
    EXPECT_EQ(spawn_child({plain}), -1);  // not executable
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(spawn_child({}), -1);
}

TEST_F(ChildStart, StreamsAreHandedOver) {
    const std::string out = dir + "/out";
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    pid_t pid = spawn_child({"sh", "-c", "echo to-out; echo to-err >&2"}, ChildOptions{-1, fd, fd});
    ::close(fd);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(wait_child(pid, status), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(get_file(out), "to-out\nto-err\n");
}

}  // namespace
