/*
 * Counts a module's HeapAlloc calls, can refuse one of them, and keeps the set of its blocks not
 * yet freed. resetModuleHeapWatch begins a run by clearing both, and the size of the set after the
 * run is what the run left behind.
 */
#include "tools/testhost/ModuleHeapWatch.h"

#include <set>

#include "tools/testhost/ModuleImports.h"

namespace {

int allocations = 0;
int refuseAllocationAt = 0;
std::set<void*>* live = nullptr;  // made once, never freed: outlives every module

std::set<void*>& liveBlocks() {
    if (live == nullptr) {
        live = new std::set<void*>;
    }
    return *live;
}

LPVOID WINAPI watchedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    ++allocations;
    // The first call after a reset is number 1, so a refuseAt of 0 refuses none.
    if (allocations == refuseAllocationAt) {
        return nullptr;
    }
    void* block = HeapAlloc(heap, flags, bytes);
    if (block != nullptr) {
        liveBlocks().insert(block);
    }
    return block;
}

BOOL WINAPI watchedHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    // Erasing an address that is not in the set does nothing, so a block taken before the last
    // reset can be freed here.
    liveBlocks().erase(block);
    return HeapFree(heap, flags, block);
}

}  // namespace

bool watchModuleHeap(HMODULE module) {
    redirectImport(module, "HeapFree", reinterpret_cast<void*>(watchedHeapFree));
    return redirectImport(module, "HeapAlloc", reinterpret_cast<void*>(watchedHeapAlloc));
}

void resetModuleHeapWatch(int refuseAt) {
    allocations = 0;
    refuseAllocationAt = refuseAt;
    liveBlocks().clear();
}

int moduleHeapAllocations() {
    return allocations;
}

size_t moduleHeapBlocksLive() {
    return liveBlocks().size();
}
