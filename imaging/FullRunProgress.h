// The full run's progress calls: made on the calling thread only, as the
// iterations complete. An error raised by the callback is kept until the
// workers have ended.
#pragma once

#include <cstdint>
#include <exception>

#include "imaging/LightDarkPasses.h"

struct FullRunProgress {
    const PassProgress* progress;
    uint32_t total;
    std::exception_ptr error;

    void report(uint32_t done);
};
