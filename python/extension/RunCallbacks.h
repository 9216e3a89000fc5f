// The library's progress and cancel callbacks for a run called from Python
// with the GIL released. The library calls both on the calling thread; each
// takes the GIL only when it must:
// - cancel looks for Python's pending signals (Ctrl-C, Jupyter's interrupt)
//   at most every kSignalInterval, so that a Python thread holding the GIL
//   slows the run by little, and stops the run when a handler raised;
// - progress calls the Python callable at most every kProgressInterval, and
//   once more with done == total when the run completes.
// An exception raised by the handlers or the callable stops the run and is
// raised again by the caller once it holds the GIL (raisePending).
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "library/kelvorin.h"

namespace kelvorin_python {

class RunCallbacks {
  public:
    // progress: a callable (done, total), or None.
    explicit RunCallbacks(pybind11::object progress);

    // Points settings' callbacks at this object, which must outlive the run.
    void install(kelvorin_settings& settings);

    // With the GIL held, after the run: raises the exception that stopped
    // it, if one did. Returns when there is none.
    void raisePending();

    // With the GIL held, after a run that completed: the last progress call.
    void complete();

    static constexpr std::chrono::milliseconds kSignalInterval{20};
    static constexpr std::chrono::milliseconds kProgressInterval{100};

  private:
    using Clock = std::chrono::steady_clock;
    static void onProgress(void* user, uint64_t done, uint64_t total);
    static int onCancel(void* user);
    void keepError(pybind11::error_already_set&& error);

    pybind11::object progress_;
    std::optional<pybind11::error_already_set> error_;
    Clock::time_point lastSignalCheck_;
    std::optional<Clock::time_point> lastProgress_;
    uint64_t total_ = 0;
};

}  // namespace kelvorin_python
