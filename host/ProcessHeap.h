// The process heap: host memory's last source, in hosts that give neither a
// basic suite nor usable buffer procs. Null when the heap refuses.
#pragma once

#include <cstddef>

void* processHeapAllocate(size_t size) noexcept;
void processHeapFree(void* block) noexcept;
