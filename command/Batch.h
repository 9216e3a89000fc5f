// The run over every file: several files at once when there are several
// (a file's decoder runs on one thread at a time, so a batch goes faster
// with a file a thread than one file at a time on every core), each
// failure reported with the file's name and reason while the others go on.
// A thread the system refuses leaves its files to the others; an exception
// fails its file alone.
#pragma once

#include <vector>

#include "command/Jobs.h"
#include "command/Options.h"
#include "command/ProgressBar.h"

// Returns how many files failed.
size_t runBatch(const std::vector<Job>& jobs, const Options& options, ProgressBar& bar);

// The processors this process may run on; at least 1.
unsigned processorsAvailable();
