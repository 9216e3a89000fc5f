// The plan of a full run: how the iterations are grouped into batches (the
// iterations done in one sweep over memory), how the region's rows are cut
// into bands among the workers, and where each band keeps the rows of the
// batch's odd levels. Made on the calling thread before any worker starts,
// read-only afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/DrawPositions.h"
#include "imaging/FullRunBandRows.h"
#include "imaging/PassPath.h"
#include "imaging/PassRegion.h"
#include "imaging/PixelFormat.h"
#include "imaging/WorkerCount.h"

// Iterations per batch at most, and by default: sixteen iterations (Light 8
// Dark 8 in one sweep over memory) keep a few dozen rows in flight per
// worker, which the caches hold.
constexpr unsigned kMaxBatchDepth = 32;
constexpr unsigned kAutomaticBatchDepth = 16;

// A team cuts the rows into a few bands per worker where memory allows,
// which the workers claim one by one: a worker that the system holds up
// takes fewer of them.
constexpr unsigned kBandsPerWorker = 3;
constexpr unsigned kMaxBands = kMaxWorkers * kBandsPerWorker;

// Rows the first iteration of a batch advances at a time by default: the
// vector kernels' group of rows, over which method 2's cost per call (its
// lanes' jumps) is spread too.
constexpr unsigned kAutomaticStepRows = 8;

// The scratch of all bands together stays within this fraction of the
// filtered part of the image (1 / kScratchShare), or within kScratchFloor
// bytes where that is more (parts under 64 MB), when the depth is chosen
// automatically.
constexpr unsigned kScratchShare = 8;
constexpr uint64_t kScratchFloor = uint64_t(8) << 20;

// The plan's columns start at the column left of the region: its image
// points there, its region starts at column 1, and the bands' rows hold
// its columns 0 to rowPixels - 1, so that their scratch follows the
// region's width, never the image's.
struct FullRunPlan {
    uint8_t* image;      // row 0 of the image, at the column left of the region
    std::size_t stride;  // bytes from one row of the image to the next
    uint32_t rowPixels;  // the region's width and its two side columns
    PixelFormat format;  // of the image's pixels, and of the bands' rows
    PassRegion region;   // in the plan's columns
    uint32_t lightCount;
    uint32_t total;  // iterations
    bool byChance;
    PassPath path;
    DrawPositions draws;  // where method 2's pieces of rows start their draws
    // The plain run of a state that cannot jump: the upper word as it
    // stands, carried from one iteration to the next by the one band; null
    // otherwise (each piece of rows jumps to its own start, draws).
    uint32_t* carriedUpper;
    unsigned workers;   // planned for, the calling thread included
    unsigned depth;     // iterations per batch
    unsigned stepRows;  // rows the first iteration of a batch advances at a time
    unsigned ringRows;  // slots of each band's ring
    unsigned bands;
    uint32_t bandTop[kMaxBands + 1];  // band b: rows bandTop[b] .. bandTop[b + 1] - 1
    FullRunBandRows rows[kMaxBands];

    // Bytes of a pixel, and of a band's row (rowPixels of them).
    uint32_t pixelBytes() const { return bytesPerPixel(format); }
    std::size_t rowBytes() const { return std::size_t(rowPixels) * pixelBytes(); }
};

// How many workers to plan for: `workers` when positive, else one per
// processor (at most kMaxWorkers), fewer when the run is too small for each
// to be worth its start; never more than the region's rows.
unsigned plannedWorkers(unsigned workers, const PassRegion& region, uint32_t total, bool byChance);

// Sets depth, stepRows, ringRows and bands for plan.workers, plan.region,
// plan.total and plan.path, from the depth and step asked for (0:
// automatic). An automatic depth is
// the largest up to kAutomaticBatchDepth (even where it can be) whose
// scratch stays within the share; the bands are the most of
// kBandsPerWorker, ... 2, 1 per worker that fit. Then cuts the bands
// (cutIntoBands).
void shapeBatches(FullRunPlan& plan, unsigned depthWanted, unsigned stepWanted);

// Sets bandTop for `bands` bands of the region's rows (bands at least twice
// the depth high) and plan.bands.
void cutIntoBands(FullRunPlan& plan, unsigned bands);

unsigned batchCount(const FullRunPlan& plan);
// Sweeps, then (with several bands) the boundaries.
unsigned phasesPerBatch(const FullRunPlan& plan);
