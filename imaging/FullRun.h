// The full run of the light and dark iterations, in place over the image,
// at the speed of memory and on every core: a batch of consecutive
// iterations per sweep over memory (temporal blocking), and the region's
// rows split into bands among workers. The image's bytes and the random
// source's state afterwards are those of runLightDarkIterations with the
// same arguments over two copies of the image; progress is reported in
// finer units, as the work advances.
//
// How: the region's rows are cut into bands (one, or a few per worker where
// memory allows, which the workers claim one by one). Within a batch of d
// iterations a band is swept from top to bottom, every iteration one row
// behind the one before it, so that the rows an iteration reads are still
// in cache. The image holds the batch's even levels (the image after 0, 2,
// ... of its iterations) and a small ring of rows per band the odd ones, as
// far as the wavefront still needs them. Iteration j of a batch leaves out
// the j rows next to each neighbouring band (whose values it would need too
// early); each band keeps the rows of the odd levels next to its boundaries
// (its first ones in an edge block, its last ones in its ring), and after a
// barrier those triangles are filled in, boundary by boundary. With method
// 2 every piece of rows starts its random draws where the plain run's
// sequence stands at its first pixel, found by jumping ahead
// (RandomSource.h).
#pragma once

#include <cstdint>

#include "imaging/LightDarkPasses.h"
#include "imaging/PassRegion.h"
#include "imaging/PixelView.h"
#include "imaging/RandomGenerator.h"

// The host's side of a full run. Both calls are made on the calling thread
// only, in order. report: done never falls, total is fixed for the run, the
// first call (0, total) comes before any work and done stays below total.
// check: asks whether to go on, at checkpoints a few milliseconds of one
// core's work apart and at most 1/32 of the run apart (FullRunProgress.h);
// it raises to stop the run. report may raise too, and the run then stops
// the same way. Either may be null.
struct FullRunMonitor {
    void (*report)(void* context, int32_t done, int32_t total);
    void (*check)(void* context);
    void* context;
};

// Progress units per iteration: a run of n iterations reports a total of
// kProgressPerIteration x n.
constexpr int32_t kProgressPerIteration = 32;

// How a full run went.
struct FullRunShape {
    bool plain;        // one iteration after the other, on the calling thread
    unsigned workers;  // the calling thread included
    unsigned depth;    // iterations per batch
};

// Runs the light and dark iterations in place over `image` within `region`,
// with the same bytes as the plain two-buffer run (runLightDarkIterations,
// from two copies of the image) leaves in its result buffer. The run reads
// only the pixels of `region` and of the one-pixel ring around it, which
// must exist, and writes only bytes 0 to 2 of the region's pixels: byte 3 is
// kept as it was (the library keeps alpha there), and nothing else of the
// rows is touched, so rows may be longer than what exists of them (a
// caller's padding, or the rows beyond a selection). `random` is the method-2 source's state: read
// at the start, and on return (also when the run stops early or raises) it
// holds the state the completed run leaves. A state that cannot jump
// (RandomSource.h) takes the plain run: one iteration after the other, on
// the calling thread, still in place. Reentrant: runs over different images
// on different threads at once share nothing writable (no global is written
// during a run; the by-chance kernels get the bands' code room, never their
// static one). `shape`, when not null, receives how the run went.
//
// `workers` workers (0: one per processor, fewer for small runs; see
// WorkerCount.h). The calling thread is one of them and makes every call
// of the monitor (which may be null); the other workers are threads
// started here and ended before this returns. Their scratch comes from the
// pixel memory (PixelBuffer.h), taken and given back on the calling
// thread: a block of some rows per band (FullRunPlan.h), which stay within
// 1 / kScratchShare of the image (or kScratchFloor) when the depth is
// automatic. When a block
// or a thread cannot be had the run goes on with fewer bands or workers (a
// refusal raised by memory is not passed on), unless it is the first
// band's: then the run raises what memory raised before any work, the image
// untouched.
//
// When the monitor raises, every worker stops at its next check (after the
// piece of rows it is on), all are joined, every block goes back and the
// error comes out of this call. The image then holds partial work.
void runFullPasses(const PixelRows& image, const PassRegion& region, int32_t light, int32_t dark,
                   int32_t method, RandomState& random, const FullRunMonitor* monitor,
                   unsigned workers, FullRunShape* shape = nullptr);

// Seams for tests and benchmarks, set while no run is going on.
struct FullRunTuning {
    unsigned depth;     // iterations per batch; 0: automatic
    unsigned stepRows;  // rows the first iteration of a batch advances at a time; 0: automatic
    int threadLimit;    // most threads one run may start; negative: no limit
};
void setFullRunTuning(const FullRunTuning& tuning);
FullRunTuning fullRunTuning();
