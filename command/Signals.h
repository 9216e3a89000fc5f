// Ctrl-C and the other signals that end a run (SIGINT, SIGTERM, SIGHUP):
// a thread of its own waits for them and ends the process at once, within a
// moment whatever is running, after removing every temporary output file.
// Outputs already complete stay; no output is half-written. Exit status
// 128 + the signal's number (130 for Ctrl-C).
#pragma once

class ProgressBar;

// Blocks the signals in the calling thread, so that every thread started
// afterwards (libvips' included) leaves them to the watching thread. Call
// first in main.
void blockEndingSignals();

// Starts the watching thread; bar (may be null) is cleared before the end.
void watchEndingSignals(ProgressBar* bar);
