// Host memory. hostAllocate never returns null: it raises the int16 host
// code (memFullErr when the source refuses). PluginMain is the one place that
// catches it.
//
// The source is chosen per request: the basic suite when the call's record
// has one; otherwise the host's buffer procs when their count covers
// allocate, lock, unlock and free; otherwise the process heap. The handle
// procs are never used (one host never frees its own handles). hostFree gives
// every block back to the source it came from.
#pragma once

#include <cstddef>

#include "host/HostAbi.h"

// The type raised by hostAllocate: the host result code itself.
typedef int16 HostError;

void* hostAllocate(size_t size);
void hostFree(void* block) noexcept;

// Blocks held from the buffer procs or the process heap (basic-suite blocks
// are not counted): 0 whenever no module object holds one.
size_t heldOlderStyleBlocks() noexcept;
