/*
 * Fits hostAllocate and hostFree to the MemorySource signatures; the context is null and ignored,
 * as neither needs one.
 */
#include "run/HostMemorySource.h"

#include <cstddef>

#include "host/HostMemory.h"

namespace {

void* allocateFromHost(void*, std::size_t bytes) {
    return hostAllocate(bytes);
}

void releaseToHost(void*, void* block) {
    hostFree(block);
}

const MemorySource hostSource = {allocateFromHost, releaseToHost, nullptr};

}  // namespace

const MemorySource& hostMemorySource() {
    return hostSource;
}
