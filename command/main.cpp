// morvane: the Morvane effect on image files, on libkelvorin and libvips.
// The outer edge of the command: exit codes 0 (every file done), 1 (some
// file failed), 2 (bad arguments, nothing written), 128 + signal when
// interrupted (Signals.h).
#include <vips/vips.h>

#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "command/AtomicOutput.h"
#include "command/Batch.h"
#include "command/Jobs.h"
#include "command/Options.h"
#include "command/ProgressBar.h"
#include "command/Signals.h"
#include "command/VipsMessages.h"
#include "library/kelvorin.h"

namespace {

// libvips' warnings go through bar's messages while it lives.
struct WarningsTo {
    explicit WarningsTo(ProgressBar* bar) { routeVipsWarnings(bar); }
    ~WarningsTo() { routeVipsWarnings(nullptr); }
    WarningsTo(const WarningsTo&) = delete;
    WarningsTo& operator=(const WarningsTo&) = delete;
};

int refuse(const std::string& error) {
    std::fprintf(stderr, "morvane: %s\n(morvane --help lists the options)\n", error.c_str());
    return 2;
}

int run(int argc, char** argv) {
    Options options;
    std::string error;
    switch (parseOptions(argc, argv, options, error)) {
        case Command::help:
            std::fputs(usageText(), stdout);
            return 0;
        case Command::version:
            std::printf("morvane %s (libkelvorin %s, libvips %s)\n", kelvorin_version(),
                        kelvorin_version(), vips_version_string());
            return 0;
        case Command::refused:
            return refuse(error);
        case Command::run:
            break;
    }
    std::vector<Job> jobs;
    if (!planJobs(options, jobs, error)) {
        return refuse(error);
    }
    ProgressBar bar(!options.quiet, jobs.size());
    try {
        watchEndingSignals(&bar);
    } catch (const std::system_error& e) {
        // Without its watcher an interrupt could leave a temporary file.
        std::fprintf(stderr, "morvane: cannot start: %s\n", e.what());
        return 1;
    }
    size_t failures = 0;
    {
        const WarningsTo warnings(&bar);
        failures = runBatch(jobs, options, bar);
    }
    bar.finish();
    if (failures != 0 && jobs.size() > 1) {
        std::fprintf(stderr, "morvane: %zu of %zu files failed\n", failures, jobs.size());
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    blockEndingSignals();
    ignoreBrokenPipe();
    rememberFileMask();
    routeVipsWarnings(nullptr);
    if (VIPS_INIT(argv[0]) != 0) {
        std::fprintf(stderr, "morvane: libvips does not start: %s\n", vips_error_buffer());
        return 1;
    }
    // Nothing is computed twice, so the operation cache would only hold
    // memory.
    vips_cache_set_max(0);
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvane: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "morvane: internal error\n");
    }
    vips_shutdown();
    return status;
}
