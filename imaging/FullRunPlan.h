// The plan of a full run: how the iterations are grouped into batches (the
// iterations done in one sweep over memory) and how the region's rows are
// cut into bands among the workers. Made on the calling thread before any
// worker starts, read-only afterwards.
#pragma once

#include <cstdint>

#include "imaging/PassPath.h"
#include "imaging/PassRegion.h"
#include "imaging/WorkerCount.h"

// Iterations per batch at most, and by default: sixteen iterations (Light 8
// Dark 8 in one sweep over memory) keep a few dozen rows of each buffer in
// flight per worker, which the caches hold.
constexpr unsigned kMaxBatchDepth = 32;
constexpr unsigned kAutomaticBatchDepth = 16;

// A team cuts the rows into a few bands per worker, which the workers claim
// one by one: a worker that the system holds up takes fewer of them.
constexpr unsigned kBandsPerWorker = 3;
constexpr unsigned kMaxBands = kMaxWorkers * kBandsPerWorker;

struct FullRunPlan {
    uint32_t* buffers[2];  // iteration i reads buffers[i % 2], writes the other
    uint32_t stride;
    PassRegion region;
    uint32_t lightCount;
    uint32_t total;  // iterations
    bool byChance;
    PassPath path;
    uint32_t startUpper;  // the random source's upper word before the run
    unsigned workers;     // planned for, the calling thread included
    unsigned depth;       // iterations per batch
    unsigned stepRows;    // rows the first iteration of a batch advances at a time
    unsigned bands;
    uint32_t bandTop[kMaxBands + 1];  // band b: rows bandTop[b] .. bandTop[b + 1] - 1
    uint16_t* codes[kMaxWorkers];     // each worker's room for the by-chance codes
};

// How many workers to plan for: `workers` when positive, else one per
// processor (at most kMaxWorkers), fewer when the run is too small for each
// to be worth its start; never more than the region's rows.
unsigned plannedWorkers(unsigned workers, const PassRegion& region, uint32_t total, bool byChance);

// Sets depth, bands and bandTop for plan.workers and plan.region, from the
// depth asked for (0: automatic).
void cutIntoBands(FullRunPlan& plan, unsigned depthWanted);

unsigned batchCount(const FullRunPlan& plan);
// Sweeps, then (with several bands and more than one iteration per batch)
// the boundaries' triangles.
unsigned phasesPerBatch(const FullRunPlan& plan);
