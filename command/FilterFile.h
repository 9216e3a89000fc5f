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

// A file's share of the run.
struct FileShare {
    unsigned threads;  // libvips' threads for the file
    bool alone;        // no other file at work meanwhile: the file may set libvips' thread count
    ProgressBar& bar;
    size_t index;  // the file's place in the bar
};

// error: why the file failed, for the user.
bool filterFile(const Job& job, const Options& options, const FileShare& share, std::string& error);
