/*
 * Keeps one heap block and reuses it until a request needs more; growing discards the old pixels
 * and pointer.
 */
#include "library/RegionScratch.h"

#include "imaging/SizeArithmetic.h"
#include "library/HeapPixelMemory.h"

GrowingBlock::~GrowingBlock() {
    releaseHeapBlock(block_);
}

uint32_t* GrowingBlock::pixels(std::size_t pixels) {
    const std::size_t bytes = checkedProduct(pixels, 4);
    if (block_ == nullptr || bytes_ < bytes) {
        releaseHeapBlock(block_);
        // Cleared first, so that if heapBlock throws, the destructor does not free the old block
        // twice.
        block_ = nullptr;
        bytes_ = 0;
        block_ = heapBlock(bytes);
        bytes_ = bytes;
    }
    return static_cast<uint32_t*>(block_);
}
