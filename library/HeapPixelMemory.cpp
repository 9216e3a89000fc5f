#include "library/HeapPixelMemory.h"

#include <cstdlib>
#include <mutex>
#include <new>

#include "imaging/PixelMemory.h"

namespace {

void* allocateFromHeap(void* /*context*/, std::size_t bytes) {
    void* block = std::malloc(bytes != 0 ? bytes : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void releaseToHeap(void* /*context*/, void* block) {
    std::free(block);
}

const MemorySource heapMemory{allocateFromHeap, releaseToHeap, nullptr};
std::once_flag installed;

}  // namespace

void useHeapPixelMemory() {
    std::call_once(installed, [] { usePixelMemory(&heapMemory); });
}
