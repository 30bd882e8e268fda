#include "platform/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <vector>

volatile sig_atomic_t g_end_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stop_asked = 0;
int g_wake[2] = {-1, -1};

namespace {

// Every signal another process may send whose default would end the program with the terminal
// left raw: all that the kernel does not raise for a fault of this program itself (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS and SIGABRT keep their defaults, for a core dump that
// shows the fault). The real-time signals are added at run time (their range is the C library's).
// SIGWINCH and SIGTSTP (Ctrl-Z) are noted too: the console redraws, and stops itself.
constexpr int kFixedSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,  SIGXCPU,
                                 SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGWINCH, SIGTSTP};

std::vector<int> caught_signals() {
    std::vector<int> all(std::begin(kFixedSignals), std::end(kFixedSignals));
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) all.push_back(sig);
    return all;
}

struct sigaction g_old_actions[NSIG];
struct sigaction g_old_pipe;

extern "C" void on_signal(int sig) {
    int saved = errno;
    if (sig == SIGWINCH)
        g_resized = 1;
    else if (sig == SIGTSTP)
        g_stop_asked = 1;
    else if (g_end_signal == 0)
        g_end_signal = sig;
    char b = 0;
    if (g_wake[1] >= 0 && write(g_wake[1], &b, 1) < 0) {
        // a full pipe already wakes the wait
    }
    errno = saved;
}

}  // namespace

bool open_wake_pipe() {
    if (pipe(g_wake) != 0) return false;
    for (int fd : g_wake) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);  // not for the child shell
    }
    return true;
}

void drain_wake_pipe() {
    char buf[64];
    while (g_wake[0] >= 0 && read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

void install_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // file reads elsewhere in the program must not fail with EINTR
    for (int sig : caught_signals()) sigaction(sig, &sa, &g_old_actions[sig]);
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &g_old_pipe);
}

void restore_signals() {
    for (int sig : caught_signals()) sigaction(sig, &g_old_actions[sig], nullptr);
    sigaction(SIGPIPE, &g_old_pipe, nullptr);
    for (int& fd : g_wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int poll_or_end_signal(pollfd* fds, nfds_t count, int timeout_ms) {
    std::vector<pollfd> all(fds, fds + count);
    all.push_back({g_wake[0], POLLIN, 0});  // a negative descriptor is passed over by poll()
    for (;;) {
        if (g_end_signal) return g_end_signal;
        int n = poll(all.data(), all.size(), timeout_ms);
        if (g_end_signal) return g_end_signal;
        if (n == 0) return 0;  // time up
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;  // the caller finds out by trying its descriptors
        }
        if (all.back().revents) drain_wake_pipe();  // a resize, left for the console
        bool ready = false;
        for (nfds_t i = 0; i < count; ++i) {
            fds[i].revents = all[i].revents;
            ready = ready || all[i].revents != 0;
        }
        if (ready) return 0;
    }
}
