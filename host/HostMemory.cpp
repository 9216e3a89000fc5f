#include "host/HostMemory.h"

#include "host/HostState.h"

void* hostAllocate(uint32 size) {
    if (basicSuite == nullptr) {
        throw HostError(paramErr);
    }
    void* block = nullptr;
    if (basicSuite->AllocateBlock(size, &block) != 0 || block == nullptr) {
        // Every refusal is reported as memFullErr, whatever the host's code;
        // so is a success that hands out no block.
        throw HostError(memFullErr);
    }
    return block;
}

void hostFree(void* block) noexcept {
    if (block == nullptr || basicSuite == nullptr) {
        return;
    }
    basicSuite->FreeBlock(block);
}
