// The files of one run: each input with its output, checked before anything
// is read or written. An output that is one of the inputs or a folder, two
// inputs that would go to one output, an unknown output format after -o and
// an output folder that is not one (of -o's file or --out-dir) are refused
// (exit code 2).
#pragma once

#include <string>
#include <vector>

#include "command/Options.h"

struct Job {
    std::string input;
    std::string output;       // the path written
    std::string saveOptions;  // libvips save options, "[Q=95]", or empty
};

bool planJobs(const Options& options, std::vector<Job>& jobs, std::string& error);

// The output formats morvane writes, by extension (case ignored).
bool outputFormatKnown(const std::string& path);
