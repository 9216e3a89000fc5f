// One file of a run: read, filtered, written beside its output and renamed
// over it. On any failure nothing is left behind and the output, if it
// existed, is as it was.
#pragma once

#include <cstddef>
#include <string>

#include "command/Jobs.h"
#include "command/Options.h"
#include "command/ProgressBar.h"

// workers: the filter's threads (0: every processor). error: why the file
// failed, for the user.
bool filterFile(const Job& job, const Options& options, unsigned workers, ProgressBar& bar,
                size_t index, std::string& error);
