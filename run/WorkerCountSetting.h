// The worker count the user may fix for the full run: the environment
// variable KELVORIN_THREADS, a positive decimal number (for example
// KELVORIN_THREADS=1), read for each full run.
#pragma once

// The count the variable fixes, capped at kMaxWorkers; 0 when it is not set
// or holds anything else (the run then takes one worker per processor).
unsigned workerCountSetting();

// A positive decimal number (leading and trailing spaces allowed), capped at
// kMaxWorkers; 0 for anything else, null included.
unsigned parseWorkerCount(const char* text);
