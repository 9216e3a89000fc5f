// The process heap: host memory's last source, in hosts that give neither a
// basic suite nor usable buffer procs. Null when the heap refuses.
#pragma once

#include "host/HostAbi.h"

void* processHeapAllocate(uint32 size) noexcept;
void processHeapFree(void* block) noexcept;
