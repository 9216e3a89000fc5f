// The cases the benchmarks time, shared by the Google Benchmark program
// (native) and the small timing harness (32-bit Windows under wine): each
// sets up its images outside the timing, then runs one step per call.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The image of the speed targets.
constexpr unsigned kImageWidth = 6000;
constexpr unsigned kImageHeight = 4000;

struct Case {
    std::string name;
    // Makes the images; false when they do not fit in memory. Sets label to
    // what was set up (for example the document size).
    bool (*setUp)(std::string& label);
    void (*run)();
    void (*tearDown)();
};

// memcpy, the passes (method 1 and 2, one iteration, on every path the
// processor offers), the full run of Light 8 Dark 8 with 1, 2, 4, 8 and all
// workers, and preview refreshes at 1 MP and the largest document that fits
// of up to 100 MP.
std::vector<Case> cases();

}  // namespace bench
