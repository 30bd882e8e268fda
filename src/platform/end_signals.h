// The signals that end the program, noted in one place, with the resize and Ctrl-Z. The
// handlers only note the signal and wake whoever waits (a self-pipe), so the console's key
// wait, a child's wait and a print write all end as soon as one comes; acting on them is the
// console's job.
#pragma once
#include <poll.h>
#include <signal.h>

// The first end signal that came (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT or a real-time signal), 0 while
// none has.
extern volatile sig_atomic_t g_end_signal;
extern volatile sig_atomic_t g_resized;     // SIGWINCH came
extern volatile sig_atomic_t g_stop_asked;  // SIGTSTP came (Ctrl-Z): the console stops when it can
extern int g_wake[2];                       // the self-pipe; -1 while the signals are not watched

bool open_wake_pipe();
void drain_wake_pipe();
// Installs the handlers and ignores SIGPIPE (a reader that goes away is an error of that write,
// never the end of the program); restore_signals() puts the old actions back and closes the pipe.
void install_signals();
void restore_signals();

// poll() over `fds` and the wake pipe until one of `fds` is ready or `timeout_ms` have passed
// (-1: no limit): 0 then. An end signal noted before or meanwhile returns its number at once.
int poll_or_end_signal(pollfd* fds, nfds_t count, int timeout_ms);
