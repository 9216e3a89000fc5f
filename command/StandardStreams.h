// Standard input, output and error as the command found them. One that is
// closed when the command starts (morvane ... 2>&-) is opened on /dev/null,
// so that no file the command opens takes its number: an output would
// otherwise receive what is written to that stream. What the command writes
// to standard output (--help, --version) is checked to have reached it.
#pragma once

#include <string>

struct StandardStreams {
    bool outputClosed = false;  // standard output was closed at the start
};

// Call first in main, before any file is opened.
StandardStreams holdStandardStreams();

// Writes text to standard output and flushes it: false, with error, when
// it does not all reach it (closed at the start, a full disk, a closed
// pipe).
bool writeStandardOutput(const StandardStreams& streams, const std::string& text,
                         std::string& error);
