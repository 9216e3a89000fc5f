#include "command/Signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "command/AtomicOutput.h"
#include "command/ProgressBar.h"

namespace {

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

std::atomic<ProgressBar*> watchedBar{nullptr};

void waitForEnd() {
    const sigset_t set = endingSignals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    if (ProgressBar* bar = watchedBar.load()) {
        bar->clearForExit();
    }
    removeTemporariesForExit();
    const char message[] = "morvane: interrupted\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    // Leaves without running exit handlers or static destructors while other threads may still be
    // working.
    _exit(128 + signal);
}

// Runs on the thread that failed, which may hold any lock: async-signal-safe
// calls alone.
void onFatalSignal(int signal) {
    removeTemporariesOnFatalSignal();
    // The handler gave the signal its default action back as it began (and
    // holds it blocked until it returns): raised again, the signal takes
    // that action, as a fault's instruction run again would.
    raise(signal);
}

}  // namespace

void catchFatalSignals() {
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        sigaction(signal, &action, nullptr);
    }
}

void blockEndingSignals() {
    const sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ignoreBrokenPipe() {
    signal(SIGPIPE, SIG_IGN);
}

void watchEndingSignals(ProgressBar* bar) {
    // Stored before the thread starts, so the thread finds the bar even if a signal is already
    // pending.
    watchedBar.store(bar);
    std::thread(waitForEnd).detach();
}
