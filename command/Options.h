// The command line of morvane: what it asks for, and its refusals. Every
// value is checked here, before anything is read or written; a refusal is
// one line for the user and exit code 2.
#pragma once

#include <string>
#include <vector>

#include "library/kelvorin.h"

struct Options {
    int light = 8;
    int dark = 8;
    int method = 1;
    bool hasRect = false;
    kelvorin_rect rect{};
    unsigned threads = 0;  // 0: every processor the process may use
    kelvorin_random_state random{KELVORIN_RANDOM_UPPER_INITIAL, KELVORIN_RANDOM_LOWER_INITIAL};
    bool quiet = false;
    std::vector<std::string> inputs;
    std::string output;     // -o: one input, this output
    std::string outputDir;  // --out-dir: every input, under its own name
};

enum class Command { run, help, version, refused };

// Fills options from argv; on refusal, error holds the line to print.
Command parseOptions(int argc, char** argv, Options& options, std::string& error);

// The text of --help.
const char* usageText();
