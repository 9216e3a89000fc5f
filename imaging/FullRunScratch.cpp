/*
 * Takes one block per band from the pixel memory, and makes do with fewer bands when a later block
 * is refused. Release goes by the count in taken, so giveBackScratch can follow a failed
 * takeScratch or run twice.
 */
#include "imaging/FullRunScratch.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#include "imaging/FullRunBandBlock.h"
#include "imaging/PixelMemory.h"

namespace {

void* takeBlock(const MemorySource* memory, uint64_t bytes) {
    if (memory == nullptr || bytes > std::numeric_limits<std::size_t>::max()) {
        throw std::bad_alloc();
    }
    return memory->allocate(memory->context, static_cast<std::size_t>(bytes));
}

}  // namespace

unsigned takeScratch(FullRunScratch& scratch, FullRunPlan& plan) {
    const MemorySource* memory = pixelMemory();
    scratch.taken = 0;
    // The first band's block, or the run cannot go on.
    scratch.blocks[0] = takeBlock(memory, bandBlockBytes(plan, 0));
    // Counted only once it is had: a throw above leaves taken at 0.
    scratch.taken = 1;
    for (; scratch.taken < plan.bands; ++scratch.taken) {
        try {
            scratch.blocks[scratch.taken] = takeBlock(memory, bandBlockBytes(plan, scratch.taken));
        } catch (...) {
            break;
        }
    }
    for (unsigned b = 0; b < scratch.taken; ++b) {
        plan.rows[b] = bandRowsIn(plan, b, scratch.blocks[b]);
    }
    if (scratch.taken < plan.bands) {
        // Taller bands still fit their blocks, whose size follows depth and ringRows, not band
        // height: 100 rows in 4 bands of 25 become 2 of 50.
        cutIntoBands(plan, scratch.taken);
    }
    return scratch.taken;
}

void giveBackScratch(FullRunScratch& scratch) {
    const MemorySource* memory = pixelMemory();
    for (unsigned b = 0; b < scratch.taken; ++b) {
        if (memory != nullptr) {
            memory->release(memory->context, scratch.blocks[b]);
        }
        scratch.blocks[b] = nullptr;
    }
    scratch.taken = 0;
}
