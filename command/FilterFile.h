// One file of a run: its header read and checked, then one libvips
// pipeline from the decoder through the filter stage to the encoder,
// written beside its output and renamed over it. On any failure (of the
// decoder too, found as the pixels stream) nothing is left behind and the
// output, if it existed, is as it was.
#pragma once

#include <cstddef>
#include <string>

#include "command/Jobs.h"
#include "command/Options.h"
#include "command/ProgressBar.h"

// threads: libvips' threads for this file; alone: no other file is at
// work meanwhile, so that the file may set libvips' thread count. error:
// why the file failed, for the user.
bool filterFile(const Job& job, const Options& options, unsigned threads, bool alone,
                ProgressBar& bar, size_t index, std::string& error);
