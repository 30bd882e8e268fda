// The printer's hazards: a FIFO that nothing reads, a reader that leaves, a printer that takes
// nothing while an end signal comes, and a spooler that starts children of its own.
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/end_signals.h"
#include "support/processes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using mrl::test::process_gone;

class PrinterHazards : public ::testing::Test {
protected:
    void SetUp() override {
        dir = mrl::test::make_temp_dir("marlet-printer");
        ASSERT_FALSE(dir.empty());
        fifo = dir + "/lpt1";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    void TearDown() override {
        ::unsetenv("MARLET_PRINTER");
        if (watching) {
            restore_signals();
            g_end_signal = 0;
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The end signals noted as the program notes them.
    void watch_end_signals() {
        ASSERT_TRUE(open_wake_pipe());
        install_signals();
        watching = true;
    }
    std::string dir, fifo;
    bool watching = false;
    const std::string big = std::string(1 << 20, 'x');  // more than any pipe holds
};

TEST_F(PrinterHazards, FifoThatNothingReadsIsRefusedAtOnce) {
    ::setenv("MARLET_PRINTER", fifo.c_str(), 1);
    std::string error;
    EXPECT_FALSE(printer_send("text\r\n", error));
    EXPECT_EQ(error, "cannot open " + fifo + ": nothing reads from it");
}

TEST_F(PrinterHazards, FifoWithAReaderIsPrintedTo) {
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::setenv("MARLET_PRINTER", fifo.c_str(), 1);
    std::string error;
    EXPECT_TRUE(printer_send("text\r\n", error)) << error;
    char buf[16] = {};
    EXPECT_EQ(::read(reader, buf, sizeof buf), 6);
    EXPECT_EQ(std::string(buf), "text\r\n");
    ::close(reader);
}

TEST_F(PrinterHazards, ReaderThatLeavesIsAWriteErrorNotTheEnd) {
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::thread leaves([&] {
        pollfd p{reader, POLLIN, 0};
        ::poll(&p, 1, 10000);
        char buf[10];
        (void)::read(reader, buf, sizeof buf);
        ::close(reader);
    });
    ::setenv("MARLET_PRINTER", fifo.c_str(), 1);
    std::string error;
    EXPECT_FALSE(printer_send(big, error));
    leaves.join();
    EXPECT_EQ(error, "cannot write to " + fifo + ": Broken pipe");
}

// A file that reaches the size limit (ulimit -f) is an error of the write, as a full disk is,
// never SIGXFSZ ending the program with the terminal left raw. Run in a child of its own, whose
// limit is set low.
TEST_F(PrinterHazards, FileAtItsSizeLimitIsAWriteErrorNotTheEnd) {
    const std::string path = dir + "/printed";
    std::ofstream(path) << std::string(1024, 'x');
    ::setenv("MARLET_PRINTER", path.c_str(), 1);
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(said[0]);
        rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool ok = printer_send("text\r\n", error);
        (void)!::write(said[1], error.data(), error.size());
        ::_exit(ok ? 1 : 0);
    }
    ::close(said[1]);
    std::string error;
    char buf[256];
    for (ssize_t n; (n = ::read(said[0], buf, sizeof buf)) > 0;) error.append(buf, static_cast<std::size_t>(n));
    ::close(said[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the print was told as a success";
    EXPECT_EQ(error, "cannot write to " + path + ": File too large");
    EXPECT_EQ(fs::file_size(path), 1024u);
}

TEST_F(PrinterHazards, EndSignalStopsAWriteThatWaits) {
    watch_end_signals();
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // open, and never read
    ASSERT_GE(reader, 0);
    // Whether it comes before the write waits or while it does, the result is the same.
    std::thread terminate([] {
        std::this_thread::sleep_for(100ms);
        ::kill(::getpid(), SIGTERM);
    });
    ::setenv("MARLET_PRINTER", fifo.c_str(), 1);
    std::string error;
    EXPECT_FALSE(printer_send(big, error));
    terminate.join();
    EXPECT_EQ(error, "printing stopped by signal 15");
    ::close(reader);
}

TEST_F(PrinterHazards, EndSignalReachesEverythingTheSpoolerStarted) {
    watch_end_signals();
    const std::string pids = dir + "/pids";
    ::setenv("MARLET_PRINTER", ("|sleep 30 & echo $$ $! > '" + pids + ".new'; mv '" + pids + ".new' '" + pids + "'; wait").c_str(), 1);
    std::thread terminate([&] {
        for (int i = 0; i < 1000 && !fs::exists(pids); ++i) std::this_thread::sleep_for(10ms);
        ::kill(::getpid(), SIGTERM);
    });
    std::string error;
    EXPECT_FALSE(printer_send("job\r\n", error));
    terminate.join();
    EXPECT_EQ(error, "printing stopped by signal 15");
    pid_t shell = 0, sleeper = 0;
    std::ifstream(pids) >> shell >> sleeper;
    ASSERT_GT(shell, 0);
    ASSERT_GT(sleeper, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(shell, &status, 0), shell);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the spooler's shell was not ended";
    for (int i = 0; i < 500 && !process_gone(sleeper); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(process_gone(sleeper)) << "a child of the spooler outlived the end";
}

}  // namespace
