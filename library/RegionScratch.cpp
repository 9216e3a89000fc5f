#include "library/RegionScratch.h"

#include <cstdlib>
#include <new>

#include "imaging/SizeArithmetic.h"

GrowingBlock::~GrowingBlock() {
    std::free(block_);
}

uint32_t* GrowingBlock::pixels(std::size_t pixels) {
    const std::size_t bytes = checkedProduct(pixels, 4);
    if (block_ == nullptr || bytes_ < bytes) {
        std::free(block_);
        bytes_ = 0;
        block_ = std::malloc(bytes != 0 ? bytes : 1);
        if (block_ == nullptr) {
            throw std::bad_alloc();
        }
        bytes_ = bytes;
    }
    return static_cast<uint32_t*>(block_);
}
