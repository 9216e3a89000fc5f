// The library's pixel memory: the C heap. The core takes every block from
// the memory source installed in the process (PixelBuffer.h), and the
// library installs this one, once, before its first run.
#pragma once

// Installs the heap as the core's pixel memory; later calls do nothing.
// Safe to call from several threads at once.
void useHeapPixelMemory();
