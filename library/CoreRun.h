// The core's full run as the library calls it: over one buffer in place,
// with the random source's state as an argument. The one place that knows
// how the core's run is called. Reentrant, as the core's run is.
#pragma once

#include <cstdint>

#include "imaging/FullRun.h"
#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"
#include "imaging/RandomGenerator.h"

// Runs light, then dark iterations of `method` over image within region
// (which lies in the image's interior and is not empty), in place, with
// `workers` workers (0: every processor). Pixels outside region keep their
// values, but the core may read and write back any pixel of the image, so
// every one must exist. random: the state read
// at the start, and on return, also when the monitor raised, the state the
// completed run leaves. Raises what the monitor raises (the image then holds
// partial work) and std::bad_alloc when memory is refused before any work
// (the image then untouched).
void runFullInPlace(PixelBuffer& image, const PassRegion& region, int32_t light, int32_t dark,
                    int32_t method, RandomState& random, const FullRunMonitor* monitor,
                    unsigned workers);
