// The run-time library's heap stands for the process heap where there is no
// Windows (the portable core's native builds).
#include <cstdlib>

#include "host/ProcessHeap.h"

void* processHeapAllocate(size_t size) noexcept {
    return std::malloc(size != 0 ? size : 1);
}

void processHeapFree(void* block) noexcept {
    std::free(block);
}
