#include "imaging/FullRunScratch.h"

#include <cstdint>

#include "imaging/PassKernels.h"
#include "imaging/PixelBuffer.h"

namespace {

uint16_t* alignedCodes(void* block) {
    const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15);
    return reinterpret_cast<uint16_t*>(at);
}

}  // namespace

unsigned takeScratch(FullRunScratch& scratch, FullRunPlan& plan, unsigned wanted) {
    const MemorySource* memory = pixelMemory();
    unsigned ready = 1;
    for (; ready < wanted && memory != nullptr; ++ready) {
        try {
            scratch.blocks[ready] = memory->allocate(memory->context, kByChanceCodes * 2 + 16);
        } catch (...) {
            break;
        }
        plan.codes[ready] = alignedCodes(scratch.blocks[ready]);
    }
    return ready;
}

void giveBackScratch(FullRunScratch& scratch) {
    const MemorySource* memory = pixelMemory();
    for (void*& block : scratch.blocks) {
        if (block != nullptr && memory != nullptr) {
            memory->release(memory->context, block);
        }
        block = nullptr;
    }
}
