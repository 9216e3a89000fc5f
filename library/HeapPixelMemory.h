// The library's memory: the C heap. The core takes every block from the
// memory source installed in the process (PixelMemory.h), and the library
// installs this one, once, before its first run; the library's own blocks
// come from here too.
#pragma once

#include <cstddef>

// Installs the heap as the core's pixel memory; later calls do nothing.
// Safe to call from several threads at once.
void useHeapPixelMemory();

// A block of `bytes` bytes (at least one); raises std::bad_alloc when the
// heap refuses it. Blocks go back through releaseHeapBlock.
void* heapBlock(std::size_t bytes);
void releaseHeapBlock(void* block);

// Seams for tests. From the call on, the nth request for a block (1: the
// next one) is refused, and every one after it is granted again; 0 refuses
// none. The count is the process's, over all threads, as is the sum of the
// bytes of every block granted so far.
void refuseHeapBlockAt(unsigned nth);
std::size_t heapBytesGranted();
