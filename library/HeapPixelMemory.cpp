/*
 * Serves blocks from malloc and free, both to the core through heapMemory and to direct callers of
 * heapBlock. One process-wide countdown and one byte total cover both ways in.
 */
#include "library/HeapPixelMemory.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "imaging/PixelMemory.h"

namespace {

// Requests left before the refused one; 0: none is refused.
std::atomic<unsigned> refusalCountdown{0};
std::atomic<std::size_t> bytesGranted{0};

void* allocateFromHeap(void* /*context*/, std::size_t bytes) {
    return heapBlock(bytes);
}

void releaseToHeap(void* /*context*/, void* block) {
    releaseHeapBlock(block);
}

const MemorySource heapMemory{allocateFromHeap, releaseToHeap, nullptr};
std::once_flag installed;

}  // namespace

void useHeapPixelMemory() {
    std::call_once(installed, [] { usePixelMemory(&heapMemory); });
}

void* heapBlock(std::size_t bytes) {
    unsigned left = refusalCountdown.load(std::memory_order_relaxed);
    // A failed exchange reloads left, so each request takes its own number. After
    // refuseHeapBlockAt(2), the first request sees 2 and is granted, the second sees 1 and throws.
    while (left != 0 && !refusalCountdown.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for a refusal.
    void* block = std::malloc(bytes != 0 ? bytes : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    bytesGranted.fetch_add(bytes, std::memory_order_relaxed);
    return block;
}

void releaseHeapBlock(void* block) {
    std::free(block);
}

void refuseHeapBlockAt(unsigned nth) {
    refusalCountdown.store(nth, std::memory_order_relaxed);
}

std::size_t heapBytesGranted() {
    return bytesGranted.load(std::memory_order_relaxed);
}
