// Child processes: the command interpreter run with the terminal handed over, and the one way
// this program starts and waits for any child.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// The command interpreter as a command line: COMSPEC as it stands, else the user's SHELL (a
// program's name, quoted when it needs to be); "" when neither is set.
std::string command_interpreter();

// Whether `command_line` can start: false when its first word is a plain name (no quoting, no
// shell syntax, no shell builtin) that names no executable file, as a path or along PATH. The
// shell decides everything else.
bool command_line_can_start(const std::string& command_line);

// Runs `command_line` through /bin/sh -c with the terminal handed over (the console is
// suspended and resumed around it, unless command_line_can_start() says no) and waits. -1
// when it could not be started; else its exit status (128 + the signal that ended it).
int run_command_interactive(const std::string& command_line);

// How a child starts: its standard streams (-1 keeps this program's own) and whether it leads a
// process group of its own (a child that does not need the terminal, so that an end signal can
// reach everything it started).
struct ChildOptions {
    int in = -1, out = -1, err = -1;
    bool own_group = false;
};

// Starts argv[0] (searched along PATH when it holds no slash) with every signal this program
// catches or ignores back at its default and no signal blocked. Returns the child's id once the
// program is running, or -1 with errno set when it could not be started.
pid_t spawn_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// waitpid() for one child, through interruptions.
pid_t wait_child(pid_t pid, int& status);

// Passes an end signal on to a child: to it, to the process group it leads (`own_group`) or
// made, to the one it gave the terminal to, and to this program's own group when this program
// leads it; SIGCONT after it, so that a stopped child acts.
void pass_end_signal(pid_t pid, int sig, bool own_group);

// Waits for the child to end, or for an end signal (platform/end_signals): that signal is then
// passed on (pass_end_signal) and returned, status untouched. 0 when the child ended, with its status; -1 when it cannot be
// waited for.
int wait_child_or_end_signal(pid_t pid, int& status, bool own_group);
