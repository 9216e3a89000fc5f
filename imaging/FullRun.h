// The full run of the light and dark iterations, at the speed of memory and
// on every core: a batch of consecutive iterations per sweep over memory
// (temporal blocking), and the region's rows split into bands among
// workers. Both buffers, the place of the result, the random source's state
// afterwards and the progress calls (their values, order and thread) are
// those of runLightDarkIterations with the same arguments.
//
// How: the region's rows are cut into bands (one, or a few per worker, which
// the workers claim one by one). Within a batch of d iterations a band is
// swept from top to bottom, every iteration one row behind the one before
// it, so that the rows an iteration reads are still in cache and the two
// buffers are used in place, exactly as the plain run uses them. Iteration
// j of a batch leaves out the j rows next to each neighbouring band (whose
// values it would need too early); after a barrier those triangles are
// filled in, boundary by boundary. With method 2 every piece of rows starts
// its random draws where the plain run's sequence stands at its first
// pixel, found by jumping ahead (RandomSource.h).
#pragma once

#include <cstdint>

#include "imaging/LightDarkPasses.h"
#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"

// Runs the iterations as runLightDarkIterations does (same arguments, same
// result), with `workers` workers (0: one per processor, fewer for small
// runs; see WorkerCount.h). The calling thread is one of them and makes
// every progress call, as iterations complete; the other workers are
// threads started here and ended before this returns. Their scratch comes
// from the pixel memory (PixelBuffer.h), taken and given back on the
// calling thread; when a block or a thread cannot be had the run goes on
// with fewer workers (a refusal raised by memory is not passed on).
PixelBuffer& runFullPasses(PixelBuffer& first, PixelBuffer& second, const PassRegion& region,
                           int32_t light, int32_t dark, int32_t method,
                           const PassProgress* progress, unsigned workers);

// Seams for tests and benchmarks.
struct FullRunTuning {
    unsigned depth;     // iterations per batch; 0: automatic
    unsigned stepRows;  // rows the first iteration of a batch advances at a time; 0: automatic
    int threadLimit;    // most threads one run may start; negative: no limit
};
void setFullRunTuning(const FullRunTuning& tuning);
FullRunTuning fullRunTuning();

// How the last full run went.
struct FullRunShape {
    bool plain;        // handed to runLightDarkIterations as it stands
    unsigned workers;  // the calling thread included
    unsigned depth;    // iterations per batch
};
FullRunShape lastFullRunShape();
