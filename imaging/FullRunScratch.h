// The workers' scratch for method 2's by-chance codes: one block per worker
// beyond the calling thread (whose kernels have room of their own), taken
// from the pixel memory (PixelBuffer.h) and given back on the calling
// thread.
#pragma once

#include "imaging/FullRunPlan.h"

struct FullRunScratch {
    void* blocks[kMaxWorkers];  // worker 1 on; null where none was taken
};

// Takes the blocks for workers 1 .. wanted - 1 and points plan.codes at
// them; stops at the first refusal (nothing raised) and returns how many
// workers have their room, the calling thread included.
unsigned takeScratch(FullRunScratch& scratch, FullRunPlan& plan, unsigned wanted);
void giveBackScratch(FullRunScratch& scratch);
