// The settings' progress and cancel callbacks as the core's full-run
// monitor. The core calls the monitor on the calling thread only, which is
// what the public interface promises of the callbacks.
#pragma once

#include "imaging/FullRun.h"
#include "library/kelvorin.h"

// Raised inside the monitor when the cancel callback says stop; the core
// passes it on once its workers are joined, and the public interface turns
// it into KELVORIN_ERROR_CANCELLED.
struct RunCancelled {};

// A monitor over settings (which must outlive the run), or null when the
// settings have neither callback.
const FullRunMonitor* monitorFor(const kelvorin_settings& settings, FullRunMonitor& monitor);
