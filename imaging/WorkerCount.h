// How many workers a full run may use. By default as many as the processors
// the process may run on; a test, or the environment variable
// KELVORIN_THREADS (a positive number, for example KELVORIN_THREADS=1), fixes
// the number instead. Never more than kMaxWorkers.
#pragma once

// Beyond this many workers the passes gain nothing: they are bound by
// memory long before.
constexpr unsigned kMaxWorkers = 32;

struct WorkerCount {
    unsigned count;  // 1 to kMaxWorkers
    bool forced;     // fixed by a test or the environment, not by the processors
};

// The test's number if one is set, else KELVORIN_THREADS if it holds a
// positive number, else the available processors; capped.
WorkerCount chooseWorkerCount();

// Test seam: fixes the number from now on; 0 lifts it.
void forceWorkerCount(unsigned count);

// A positive decimal number (leading and trailing spaces allowed), capped at
// kMaxWorkers; 0 for anything else.
unsigned parseWorkerCount(const char* text);
