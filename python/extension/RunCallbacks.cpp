/*
 * Bridges the library's plain C callbacks to Python, passing the object itself through the user
 * pointer. A Python error is not thrown through the library: the callback that meets it stores it
 * in error_, onCancel then returns 1, and raisePending throws it after the run. The interval tests
 * come before the GIL is taken, so a call that comes too soon never waits for it.
 */
#include "python/extension/RunCallbacks.h"

#include <utility>

namespace py = pybind11;

namespace kelvorin_python {

RunCallbacks::RunCallbacks(py::object progress)
    : progress_(std::move(progress)), lastSignalCheck_(Clock::now()) {}

void RunCallbacks::install(kelvorin_settings& settings) {
    settings.cancel = onCancel;
    settings.progress = progress_.is_none() ? nullptr : onProgress;
    settings.user = this;
}

void RunCallbacks::keepError(py::error_already_set&& error) {
    if (!error_) {
        error_ = std::move(error);
    }
}

void RunCallbacks::onProgress(void* user, uint64_t done, uint64_t total) {
    auto& self = *static_cast<RunCallbacks*>(user);
    // Stored before the early return, so that complete has the total even when this call is
    // skipped.
    self.total_ = total;
    const Clock::time_point now = Clock::now();
    if (self.error_ || (self.lastProgress_ && now - *self.lastProgress_ < kProgressInterval)) {
        return;
    }
    self.lastProgress_ = now;
    py::gil_scoped_acquire gil;
    try {
        self.progress_(done, total);
    } catch (py::error_already_set& error) {
        self.keepError(std::move(error));
    }
}

int RunCallbacks::onCancel(void* user) {
    auto& self = *static_cast<RunCallbacks*>(user);
    if (self.error_) {
        return 1;
    }
    const Clock::time_point now = Clock::now();
    if (now - self.lastSignalCheck_ < kSignalInterval) {
        return 0;
    }
    self.lastSignalCheck_ = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {
        self.keepError(py::error_already_set());  // takes the handler's exception
        return 1;
    }
    return 0;
}

// Must run before the status is turned into an exception: a stopped run also returns
// KELVORIN_ERROR_CANCELLED, which raiseForStatus would report as a plain RuntimeError.
void RunCallbacks::raisePending() {
    if (error_) {
        py::error_already_set error = std::move(*error_);
        error_.reset();
        throw error;
    }
}

void RunCallbacks::complete() {
    if (!progress_.is_none() && lastProgress_) {
        progress_(total_, total_);
    }
}

}  // namespace kelvorin_python
