// Ctrl-C and the other signals that end a run (SIGINT, SIGTERM, SIGHUP):
// a thread of its own waits for them and ends the process at once, within a
// moment whatever is running, after removing every temporary output file.
// Outputs already complete stay; no output is half-written. Exit status
// 128 + the signal's number (130 for Ctrl-C).
//
// The fatal signals (SIGABRT from a failed assertion, SIGSEGV, SIGBUS,
// SIGFPE, SIGILL): their handler removes the temporary files too, and the
// signal then takes its default action, so that the status says what
// happened.
#pragma once

class ProgressBar;

// Blocks the signals in the calling thread, so that every thread started
// afterwards (libvips' included) leaves them to the watching thread. Call
// first in main.
void blockEndingSignals();

// A closed standard error (morvane ... 2>&1 | true) must not end the run
// half-way, leaving a temporary file: SIGPIPE is ignored, and what is
// written there after it closed is lost. Call first in main.
void ignoreBrokenPipe();

// Installs the fatal signals' handler. Call first in main.
void catchFatalSignals();

// Starts the watching thread (throws std::system_error when it cannot); bar (may be null) is
// cleared before the end.
void watchEndingSignals(ProgressBar* bar);
