// Watches the blocks a loaded module takes from the process heap itself
// (its HeapAlloc and HeapFree imports, the run-time library's heap apart):
// the module's imports are pointed at counting stand-ins, which can also
// refuse the Nth allocation as a host short of memory would.
#pragma once

#include <windows.h>

#include <cstddef>

// Points the module's HeapAlloc and HeapFree imports at the watch. Returns
// whether the module imports HeapAlloc at all.
bool watchModuleHeap(HMODULE module);
// Starts a run: counts from 0; refuseAt > 0 refuses that allocation.
void resetModuleHeapWatch(int refuseAt);
int moduleHeapAllocations();
size_t moduleHeapBlocksLive();
