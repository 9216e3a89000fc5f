/*
 * Runs the command at MORVANE_PATH as a child process and collects its exit status and what it
 * wrote. The starting half forks, sets up the child's streams and limits, and ends in execMorvane;
 * finishMorvane then drains the terminal, waits, and reads and removes the error file. A
 * RunningCommand carries the pid and the terminal or error file name between the halves, so finish
 * each one exactly once. A status of 127 can mean that the child's own setup failed before the
 * command ran.
 */
#include "tests/command/CommandRun.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef MORVANE_PATH
#error "MORVANE_PATH names the command under test"
#endif

namespace {

// Leaves with _exit, not exit, so the forked child runs none of the test process's exit handlers
// and flushes none of its copied stdio buffers.
[[noreturn]] void execMorvane(const std::vector<std::string>& args, const std::string& folder) {
    if (chdir(folder.c_str()) != 0) {
        _exit(127);
    }
    // The pointers borrow the strings in args, which must stay alive until execv has read them;
    // the list must end in null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(MORVANE_PATH));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // The command inherits a clean signal mask, as from a shell.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(MORVANE_PATH, argv.data());
    _exit(127);
}

// Folds a wait status into one number as a shell does: exit code 3 gives 3, death by SIGKILL (9)
// gives 137, anything else -1.
int statusOf(int raw) {
    if (WIFEXITED(raw)) {
        return WEXITSTATUS(raw);
    }
    return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

// Starts morvane with standard error to a file that finishMorvane reads;
// in the child, prepare() runs after standard error is set, before the
// command starts.
template <typename Prepare>
RunningCommand startWithErrorFile(const std::vector<std::string>& args, const std::string& folder,
                                  Prepare prepare) {
    char name[] = "/tmp/morvane-stderr-XXXXXX";
    const int fd = mkstemp(name);
    RunningCommand running;
    running.errorFile = name;
    running.pid = fork();
    if (running.pid == 0) {
        dup2(fd, STDERR_FILENO);
        prepare();
        execMorvane(args, folder);
    }
    close(fd);
    return running;
}

}  // namespace

RunningCommand startMorvane(const std::vector<std::string>& args, const std::string& folder,
                            bool onTerminal) {
    RunningCommand running;
    if (onTerminal) {
        running.pid = forkpty(&running.terminal, nullptr, nullptr, nullptr);
        if (running.pid == 0) {
            execMorvane(args, folder);
        }
        return running;
    }
    return startWithErrorFile(args, folder, [] {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
    });
}

CommandResult finishMorvane(RunningCommand& running) {
    CommandResult result;
    if (running.terminal >= 0) {
        char buffer[4096];
        for (;;) {
            // Read to the end before waiting: a command blocked on a full terminal would never
            // exit, and waitpid would hang.
            const ssize_t n = read(running.terminal, buffer, sizeof buffer);
            if (n > 0) {
                result.errors.append(buffer, size_t(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;  // EIO once the command has ended
            }
        }
        close(running.terminal);
    }
    int raw = 0;
    while (waitpid(running.pid, &raw, 0) < 0 && errno == EINTR) {
    }
    result.status = statusOf(raw);
    if (!running.errorFile.empty()) {
        std::ifstream file(running.errorFile);
        std::stringstream text;
        text << file.rdbuf();
        result.errors = text.str();
        std::remove(running.errorFile.c_str());
    }
    return result;
}

CommandResult runMorvane(const std::vector<std::string>& args, const std::string& folder) {
    RunningCommand running = startMorvane(args, folder, false);
    return finishMorvane(running);
}

CommandResult runMorvaneIntoClosedPipe(const std::vector<std::string>& args,
                                       const std::string& folder) {
    int ends[2];
    if (pipe(ends) != 0) {
        return CommandResult{};
    }
    // Closed before the fork, so neither process holds the reading end and a write by the command
    // to either stream raises SIGPIPE; death by it is reported as 141 (128 + 13).
    close(ends[0]);
    RunningCommand running;
    running.pid = fork();
    if (running.pid == 0) {
        dup2(ends[1], STDERR_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        // As from a shell: SIGPIPE at its default action.
        signal(SIGPIPE, SIG_DFL);
        execMorvane(args, folder);
    }
    close(ends[1]);
    return finishMorvane(running);
}

CommandResult runMorvaneWithOutput(const std::vector<std::string>& args, const std::string& folder,
                                   const char* outputPath) {
    RunningCommand running = startWithErrorFile(args, folder, [outputPath] {
        if (outputPath == nullptr) {
            // The command starts without descriptor 1, so a file it opens can be given that
            // number.
            close(STDOUT_FILENO);
        } else {
            const int output = open(outputPath, O_WRONLY);
            dup2(output, STDOUT_FILENO);
        }
    });
    return finishMorvane(running);
}

CommandResult runMorvaneWithTasks(const std::vector<std::string>& args, const std::string& folder,
                                  unsigned tasks) {
    if (geteuid() != 0) {
        return CommandResult{};
    }
    RunningCommand running = startWithErrorFile(args, folder, [tasks] {
        const rlimit limit{tasks, tasks};
        const uid_t nobody = 65534;
        // setuid comes last because it gives up the root rights that setgroups and setgid need.
        // The limit counts the user's tasks and does not bind root, so it takes effect only with
        // the change of user.
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 ||
            setrlimit(RLIMIT_NPROC, &limit) != 0 || setuid(nobody) != 0) {
            _exit(127);
        }
        // LeakSanitizer's check at the end needs a thread of its own.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    });
    return finishMorvane(running);
}
