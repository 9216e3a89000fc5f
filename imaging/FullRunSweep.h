// The work of one batch on the rows of a band: the sweep that carries the
// batch's iterations down the band as a wavefront, and the triangles next
// to a boundary between bands that the sweeps leave out.
#pragma once

#include <cstdint>

#include "imaging/FullRunPlan.h"
#include "imaging/FullRunProgress.h"

// Iterations first .. end - 1 over band `band`, with worker `worker`'s
// scratch. Each piece of rows done is added to progress; the sweep ends
// early once the run is stopping.
void sweepBand(const FullRunPlan& plan, uint32_t first, uint32_t end, unsigned band,
               unsigned worker, FullRunProgress& progress);

// The rows next to the boundary above band `band` (not the first) that
// sweepBand left out, for iterations first .. end - 1; progress and the
// stop as in sweepBand.
void fillBoundary(const FullRunPlan& plan, uint32_t first, uint32_t end, unsigned band,
                  unsigned worker, FullRunProgress& progress);
