// The size of a band's block of scratch and where its parts lie in it
// (FullRunBandRows.h), for a plan's depth, step, ring and row width.
#pragma once

#include <cstdint>

#include "imaging/FullRunBandRows.h"
#include "imaging/FullRunPlan.h"

// The bytes of band b's block, and where its parts lie in a block at `block`.
uint64_t bandBlockBytes(const FullRunPlan& plan, unsigned band);
FullRunBandRows bandRowsIn(const FullRunPlan& plan, unsigned band, void* block);
