// The printer: appending to a file, a device or a pipe, or feeding a spooler command. Every
// wait here (for room to write, for the command to end) also ends at an end signal, so a
// printer that takes nothing never holds the program.
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/child_process.h"
#include "platform/end_signals.h"

namespace {

std::string errno_text(int err) { return std::strerror(err); }

std::string stopped_by(int sig) { return "printing stopped by signal " + std::to_string(sig); }

// A reader that goes away (SIGPIPE) and a file at its size limit (SIGXFSZ, ulimit -f) must be
// errors of the write (EPIPE, EFBIG), never the end of the program.
class WriteSignalsIgnored {
public:
    WriteSignalsIgnored() {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &ign, &old_[i]);
    }
    ~WriteSignalsIgnored() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
    }
    WriteSignalsIgnored(const WriteSignalsIgnored&) = delete;
    WriteSignalsIgnored& operator=(const WriteSignalsIgnored&) = delete;

private:
    static constexpr int kSignals[] = {SIGPIPE, SIGXFSZ};
    struct sigaction old_[std::size(kSignals)] {};
};

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes what is left of `bytes` from `sent` on; false when the write failed for good (`err`).
bool write_some(int fd, std::string_view bytes, std::size_t& sent, int& err) {
    ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) sent += static_cast<std::size_t>(n);
    if (n >= 0 || errno == EAGAIN || errno == EINTR) return true;
    err = errno;
    return false;
}

bool print_to_file(const std::string& path, std::string_view bytes, std::string& error) {
    // Opened without waiting: a FIFO that nothing reads is refused (ENXIO) rather than waited for.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = "cannot open " + path + ": " + (errno == ENXIO ? std::string("nothing reads from it") : errno_text(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        ::close(fd);
        error = "cannot print to " + path + ": not a file, a device or a pipe";
        return false;
    }
    WriteSignalsIgnored guard;
    std::size_t sent = 0;
    int err = 0, sig = 0;
    while (sent < bytes.size()) {
        if (!write_some(fd, bytes, sent, err)) break;
        if (sent == bytes.size()) break;
        pollfd room{fd, POLLOUT, 0};
        if ((sig = poll_or_end_signal(&room, 1, -1))) break;
    }
    bool ok = sent == bytes.size();
    if (::close(fd) != 0 && ok && errno != EINTR) {
        ok = false;
        err = errno;
    }
    if (!ok) error = sig ? stopped_by(sig) : "cannot write to " + path + ": " + errno_text(err);
    return ok;
}

// The first line of what the command says on its standard error, for the error text; the rest
// is read and dropped, so a chatty command neither blocks nor fills anything.
class FirstLine {
public:
    // False at the end of the stream or on an error.
    bool read_from(int fd) {
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        if (n == 0) return false;
        for (ssize_t i = 0; i < n && !done_; ++i) {
            if (buf[i] == '\n' || line_.size() >= kLimit)
                done_ = true;
            else
                line_ += buf[i];
        }
        return true;
    }
    std::string text() const {
        std::string s = line_;
        while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
        return s;
    }

private:
    static constexpr std::size_t kLimit = 256;  // more than any error box shows
    std::string line_;
    bool done_ = false;
};

bool print_to_command(const std::string& command, std::string_view bytes, std::string& error) {
    // The command's own messages (lp prints its request id) must not land on the screen: its
    // standard output goes nowhere, its standard error into a pipe read here.
    int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int in[2] = {-1, -1}, errs[2] = {-1, -1};
    if (devnull < 0 || ::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(errs, O_CLOEXEC) != 0) {
        error = "cannot run " + command + ": " + errno_text(errno);
        for (int fd : {devnull, in[0], in[1], errs[0], errs[1]})
            if (fd >= 0) ::close(fd);
        return false;
    }
    // A group of its own: an end signal then reaches everything the command started.
    pid_t pid = spawn_child({"/bin/sh", "-c", command}, ChildOptions{in[0], devnull, errs[1], true});
    int spawn_err = errno;
    for (int fd : {in[0], devnull, errs[1]}) ::close(fd);
    int to = in[1], from = errs[0];
    if (pid < 0) {
        error = "cannot run " + command + ": " + errno_text(spawn_err);
        ::close(to);
        ::close(from);
        return false;
    }
    set_nonblocking(to);
    set_nonblocking(from);
    WriteSignalsIgnored guard;
    // Readable once the command has ended; without it (an old kernel) it is looked at every
    // tenth of a second.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

    FirstLine said;
    std::size_t sent = 0;
    int status = 0, sig = 0, wait_err = 0, write_err = 0;
    bool ended = false;
    for (;;) {
        if (to >= 0 && sent == bytes.size()) {
            ::close(to);  // the end of the text
            to = -1;
        }
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            ended = true;
            break;
        }
        if (r < 0 && errno != EINTR) {
            wait_err = errno;
            break;
        }
        pollfd fds[3];
        nfds_t n = 0;
        const nfds_t at_to = to >= 0 ? n++ : 3, at_from = from >= 0 ? n++ : 3, at_pid = pidfd >= 0 ? n++ : 3;
        if (at_to < 3) fds[at_to] = {to, POLLOUT, 0};
        if (at_from < 3) fds[at_from] = {from, POLLIN, 0};
        if (at_pid < 3) fds[at_pid] = {pidfd, POLLIN, 0};
        if ((sig = poll_or_end_signal(fds, n, pidfd >= 0 ? -1 : 100))) break;
        // A command that stops reading early: what it did with the rest shows in its exit status.
        if (at_to < 3 && fds[at_to].revents && !write_some(to, bytes, sent, write_err)) {
            ::close(to);
            to = -1;
        }
        if (at_from < 3 && fds[at_from].revents && !said.read_from(from)) {
            ::close(from);
            from = -1;
        }
    }
    if (sig) pass_end_signal(pid, sig, true);
    if (from >= 0) {
        said.read_from(from);  // what it said before it ended; nothing more is waited for
        ::close(from);
    }
    if (to >= 0) ::close(to);
    if (pidfd >= 0) ::close(pidfd);

    if (sig) {
        error = stopped_by(sig);
        return false;
    }
    if (!ended) {
        error = "cannot wait for " + command + ": " + errno_text(wait_err);
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;  // its own verdict, even when it chose not to read everything
    // What the command said is the reason; without a word from it, how it ended.
    error = said.text();
    if (error.empty())
        error = WIFSIGNALED(status) ? command + " was killed by signal " + std::to_string(WTERMSIG(status))
                                    : command + " exited with status " + std::to_string(WEXITSTATUS(status));
    return false;
}

}  // namespace

bool printer_send(std::string_view bytes, std::string& error) {
    const char* set = std::getenv("MARLET_PRINTER");
    std::string dest = (set && *set) ? set : "|lp";
    if (dest[0] == '|') {
        std::string command = dest.substr(1);
        command.erase(0, command.find_first_not_of(' '));
        if (command.empty()) {
            error = "MARLET_PRINTER names no command";
            return false;
        }
        return print_to_command(command, bytes, error);
    }
    return print_to_file(dest, bytes, error);
}
