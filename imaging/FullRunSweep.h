// The work of one batch on the rows of a band: the sweep that carries the
// batch's iterations down the band as a wavefront, and the triangles next
// to a boundary between bands that the sweeps leave out.
#pragma once

#include <cstdint>

#include "imaging/FullRunPlan.h"
#include "imaging/FullRunProgress.h"

// Iterations first .. end - 1 over band `band`, in the image and the band's
// rows (FullRunPlan.h). Each piece of rows done is added to progress as
// worker `worker`'s; the sweep ends early once the run is stopping.
void sweepBand(const FullRunPlan& plan, uint32_t first, uint32_t end, unsigned band,
               unsigned worker, FullRunProgress& progress);

// The rows next to the boundary above band `band` (not the first) that
// sweepBand left out, for iterations first .. end - 1, in the image, the
// upper band's ring and this band's edge block; after a batch of an odd
// number of iterations, the last level's rows there into the image.
// Progress and the stop as in sweepBand.
void fillBoundary(const FullRunPlan& plan, uint32_t first, uint32_t end, unsigned band,
                  unsigned worker, FullRunProgress& progress);
