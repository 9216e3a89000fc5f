// The Windows process heap, shared with the host.
#include <windows.h>

#include "host/ProcessHeap.h"

void* processHeapAllocate(size_t size) noexcept {
    return HeapAlloc(GetProcessHeap(), 0, size != 0 ? size : 1);
}

void processHeapFree(void* block) noexcept {
    HeapFree(GetProcessHeap(), 0, block);
}
