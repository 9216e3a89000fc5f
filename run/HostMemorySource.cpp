#include "run/HostMemorySource.h"

#include <cstddef>

#include "host/HostMemory.h"

namespace {

void* allocateFromHost(void*, std::size_t bytes) {
    if (bytes > 0xFFFFFFFFu) {
        throw HostError(memFullErr);
    }
    return hostAllocate(static_cast<uint32>(bytes));
}

void releaseToHost(void*, void* block) {
    hostFree(block);
}

const MemorySource hostSource = {allocateFromHost, releaseToHost, nullptr};

}  // namespace

const MemorySource& hostMemorySource() {
    return hostSource;
}
