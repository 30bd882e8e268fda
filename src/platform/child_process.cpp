// Child processes. Every child is started by spawn_child(), so each one begins with the same
// clean signal state whatever this program had set when it forked.
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/end_signals.h"
#include "platform/text.h"

namespace {

// Every signal this program catches or ignores at some time: an ignored one would stay ignored
// in the child across exec.
constexpr int kChildDefaultSignals[] = {SIGINT,  SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGTERM,
                                        SIGHUP,  SIGWINCH, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGCHLD};

}  // namespace

pid_t spawn_child(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (argv.empty()) {
        errno = EINVAL;
        return -1;
    }
    // Built before fork: the child only calls what is safe between fork and exec.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // A SIGCHLD ignored by whoever started this program would have the kernel reap every child
    // at once, and each wait would then fail as if nothing had run: every child is waited for.
    struct sigaction chld {};
    if (::sigaction(SIGCHLD, nullptr, &chld) == 0 &&
        (chld.sa_handler == SIG_IGN || (chld.sa_flags & SA_NOCLDWAIT) != 0)) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(SIGCHLD, &dfl, nullptr);
    }

    // The child reports a failed exec through a close-on-exec pipe: no bytes means it started.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        if (options.own_group) ::setpgid(0, 0);
        if (options.in >= 0) ::dup2(options.in, STDIN_FILENO);
        if (options.out >= 0) ::dup2(options.out, STDOUT_FILENO);
        if (options.err >= 0) ::dup2(options.err, STDERR_FILENO);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        for (int sig : kChildDefaultSignals) ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvp(args[0], args.data());
        int err = errno;
        ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    int fork_err = errno;
    ::close(report[1]);
    if (pid > 0 && options.own_group) ::setpgid(pid, pid);  // also here, so no signal finds it unset
    if (pid < 0) {
        ::close(report[0]);
        errno = fork_err;
        return -1;
    }
    int err = 0;
    ssize_t got;
    do got = ::read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got != 0) {  // exec failed: the child has ended, collect it
        int status = 0;
        wait_child(pid, status);
        errno = got == static_cast<ssize_t>(sizeof err) ? err : ENOEXEC;
        return -1;
    }
    return pid;
}

pid_t wait_child(pid_t pid, int& status) {
    pid_t r;
    do r = ::waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    return r;
}

namespace {

// Characters a shell takes literally in a word.
bool plain_word(std::string_view w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
        return is_ascii_letter(c) || (c >= '0' && c <= '9') ||
               std::string_view("_./+,:@%-").find(c) != std::string_view::npos;
    });
}

bool executable_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Names the shell itself runs (POSIX reserved words and builtins): never looked for on PATH.
bool shell_word(std::string_view w) {
    static constexpr std::string_view words[] = {
        "!", ".", ":", "alias", "bg", "break", "case", "cd", "command", "continue", "eval", "exec", "exit",
        "export", "false", "fc", "fg", "for", "getopts", "hash", "if", "jobs", "kill", "local", "printf",
        "pwd", "read", "readonly", "return", "set", "shift", "test", "times", "trap", "true", "type",
        "ulimit", "umask", "unalias", "unset", "until", "wait", "while", "echo"};
    return std::find(std::begin(words), std::end(words), w) != std::end(words);
}

}  // namespace

std::string command_interpreter() {
    std::string c = env_value("COMSPEC");
    if (!c.empty()) return c;
    c = env_value("SHELL");
    if (c.empty() || plain_word(c)) return c;
    std::string quoted = "'";
    for (char ch : c) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

bool command_line_can_start(const std::string& command_line) {
    std::size_t from = command_line.find_first_not_of(" \t");
    if (from == std::string::npos) return false;
    std::size_t to = command_line.find_first_of(" \t", from);
    std::string word = command_line.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (!plain_word(word) || shell_word(word)) return true;  // the shell's matter
    if (word.find('/') != std::string::npos) return executable_file(word);
    for (const std::string& dir : path_directories())
        if (executable_file((dir.empty() ? "." : dir) + "/" + word)) return true;
    return false;
}

// A child that shares this program's group passes the signal to its own children only through
// that group: so the group gets it too when this program leads it (a job of the user's shell,
// or a session of its own), since then it holds nothing but this program and what it started.
// A group this program does not lead may hold its parent too, and is left alone.
void pass_end_signal(pid_t pid, int sig, bool own_group) {
    const pid_t mine = ::getpgrp();
    std::vector<pid_t> groups;
    if (own_group) groups.push_back(pid);
    if (!own_group && mine == ::getpid()) groups.push_back(mine);
    if (pid_t g = ::getpgid(pid); g > 0 && g != mine) groups.push_back(g);
    if (pid_t g = ::tcgetpgrp(STDIN_FILENO); !own_group && g > 0 && g != mine) groups.push_back(g);
    for (int s : {sig, static_cast<int>(SIGCONT)}) {
        ::kill(pid, s);
        for (pid_t g : groups) ::kill(-g, s);
    }
}

int wait_child_or_end_signal(pid_t pid, int& status, bool own_group) {
    // A descriptor that turns readable when the child ends; without one (an old kernel) the
    // wait looks again every tenth of a second.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int result = -1;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            result = 0;
            break;
        }
        if (r < 0 && errno != EINTR) break;
        pollfd ended{pidfd, POLLIN, 0};
        if (int sig = poll_or_end_signal(pidfd >= 0 ? &ended : nullptr, pidfd >= 0 ? 1 : 0, pidfd >= 0 ? -1 : 100)) {
            pass_end_signal(pid, sig, own_group);
            result = sig;
            break;
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return result;
}

int run_command_interactive(const std::string& command_line) {
    if (!command_line_can_start(command_line)) return -1;
    console().suspend();

    // Like system(): the child owns Ctrl-C and Ctrl-\ while it runs.
    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);

    int result = -1;
    pid_t pid = spawn_child({"/bin/sh", "-c", command_line});
    if (pid > 0) {
        int status = 0;
        if (wait_child_or_end_signal(pid, status, false) == 0)
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    console().resume();  // ends the program when an end signal came meanwhile
    return result;
}
