// The bands' blocks (FullRunPlan.h): one block per band, taken from the
// pixel memory (PixelBuffer.h) and given back on the calling thread.
#pragma once

#include "imaging/FullRunPlan.h"

struct FullRunScratch {
    void* blocks[kMaxBands];  // null where none was taken
    unsigned taken;
};

// Takes the blocks of bands 0 .. plan.bands - 1 and points plan.rows at
// them, stopping at the first refusal. When at least the first band's block
// was had, cuts the rows into as many bands as have blocks and returns that
// count; else raises what the memory raised (std::bad_alloc for a block
// whose size does not fit the address space), with nothing taken.
unsigned takeScratch(FullRunScratch& scratch, FullRunPlan& plan);
void giveBackScratch(FullRunScratch& scratch);
