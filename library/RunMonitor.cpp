/*
 * Adapts the two C callbacks to the core's monitor, with the settings themselves as the context
 * pointer.
 */
#include "library/RunMonitor.h"

namespace {

void reportProgress(void* context, int32_t done, int32_t total) {
    const kelvorin_settings& settings = *static_cast<const kelvorin_settings*>(context);
    // Either callback may be null while the other is set. A negative done would turn into a huge
    // uint64_t: -1 becomes 2^64 - 1.
    if (settings.progress != nullptr && done >= 0 && total > 0) {
        settings.progress(settings.user, uint64_t(done), uint64_t(total));
    }
}

void askToGoOn(void* context) {
    const kelvorin_settings& settings = *static_cast<const kelvorin_settings*>(context);
    if (settings.cancel != nullptr && settings.cancel(settings.user) != 0) {
        throw RunCancelled{};
    }
}

}  // namespace

// The result points to the caller's monitor, which must therefore live as long as the run.
const FullRunMonitor* monitorFor(const kelvorin_settings& settings, FullRunMonitor& monitor) {
    if (settings.progress == nullptr && settings.cancel == nullptr) {
        return nullptr;
    }
    monitor.report = reportProgress;
    monitor.check = askToGoOn;
    // The core's context is not const; the monitor only reads through it.
    monitor.context = const_cast<kelvorin_settings*>(&settings);
    return &monitor;
}
