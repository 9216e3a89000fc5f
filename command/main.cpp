// morvane: the Morvane effect on image files, on libkelvorin and libvips.
// The outer edge of the command: exit codes 0 (every file done, or the help
// or version written), 1 (some file failed, or the help or version could not
// be written), 2 (bad arguments, nothing written), 128 + signal when
// interrupted, and a fatal signal's own status (Signals.h).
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
#include "command/StandardStreams.h"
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

// Help and version: a text that does not reach standard output is a
// failure.
int print(const StandardStreams& streams, const std::string& text) {
    std::string error;
    if (!writeStandardOutput(streams, text, error)) {
        std::fprintf(stderr, "morvane: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int run(int argc, char** argv, const StandardStreams& streams) {
    Options options;
    std::string error;
    switch (parseOptions(argc, argv, options, error)) {
        case Command::help:
            return print(streams, usageText());
        case Command::version:
            return print(streams, std::string("morvane ") + kelvorin_version() + " (libkelvorin " +
                                      kelvorin_version() + ", libvips " + vips_version_string() +
                                      ")\n");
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
    const StandardStreams streams = holdStandardStreams();
    blockEndingSignals();
    catchFatalSignals();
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
        status = run(argc, argv, streams);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvane: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "morvane: internal error\n");
    }
    vips_shutdown();
    return status;
}
