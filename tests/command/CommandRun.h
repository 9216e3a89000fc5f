// Running the morvane command as a user does: its own process, its exit
// status, what it wrote to standard error; optionally on a terminal.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct CommandResult {
    int status = -1;  // the exit code, or 128 + signal when a signal ended it
    std::string errors;
};

// Runs morvane with args in folder, standard error to a pipe.
CommandResult runMorvane(const std::vector<std::string>& args, const std::string& folder);

// Runs morvane with standard error (and output) a pipe whose reading end
// is closed, as in `morvane ... 2>&1 | true`: errors stays empty.
CommandResult runMorvaneIntoClosedPipe(const std::vector<std::string>& args,
                                       const std::string& folder);

// Runs morvane with standard output written to the file outputPath, or
// closed (as in `morvane --help >&-`) when outputPath is null.
CommandResult runMorvaneWithOutput(const std::vector<std::string>& args, const std::string& folder,
                                   const char* outputPath);

// Runs morvane as the user nobody, who may have at most `tasks` processes
// and threads, so that the system refuses the threads beyond them
// (RLIMIT_NPROC, which binds users other than root). Only root can start
// it: status -1 otherwise.
CommandResult runMorvaneWithTasks(const std::vector<std::string>& args, const std::string& folder,
                                  unsigned tasks);

// Starts morvane; stderr goes to a terminal of its own when onTerminal, else
// to a file read by finishMorvane.
struct RunningCommand {
    pid_t pid = -1;
    int terminal = -1;  // the terminal's controlling side, when onTerminal
    std::string errorFile;
};
RunningCommand startMorvane(const std::vector<std::string>& args, const std::string& folder,
                            bool onTerminal);
CommandResult finishMorvane(RunningCommand& running);
