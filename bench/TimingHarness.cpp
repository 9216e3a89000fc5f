// The benchmark table in the 32-bit Windows build, where Debian has no
// Google Benchmark: each case is repeated for at least half a second (and at
// least five times) and its best and median times are printed, as CSV in
// the columns of Google Benchmark's own CSV output. An argument runs only
// the cases whose names contain it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchCases.h"

int main(int argc, char** argv) {
    const std::string filter = argc > 1 ? argv[1] : "";
    std::printf(
        "name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,"
        "label,error_occurred,error_message\n");
    for (const bench::Case& c : bench::cases()) {
        if (c.name.find(filter) == std::string::npos) {
            continue;
        }
        std::string label;
        if (!c.setUp(label)) {
            std::printf("\"%s\",0,0,0,ms,,,,true,\"not available here\"\n", c.name.c_str());
            continue;
        }
        using Clock = std::chrono::steady_clock;
        c.run();  // warm-up
        std::vector<double> times;
        const Clock::time_point start = Clock::now();
        while (times.size() < 5 || Clock::now() - start < std::chrono::milliseconds(500)) {
            const Clock::time_point t0 = Clock::now();
            c.run();
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        c.tearDown();
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        std::printf("\"%s\",%u,%f,%f,ms,,,\"%s (best %.3f ms)\",,\n", c.name.c_str(),
                    unsigned(times.size()), median, median, label.c_str(), times.front());
        std::fflush(stdout);
    }
    return 0;
}
