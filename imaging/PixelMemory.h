// Where every pixel block, and every scratch of the runs, comes from and goes
// back to. The layer that owns the buffers installs a source (the module:
// host memory, on entry to every call; the library: the process heap); with
// none installed, a request raises std::bad_alloc. A block goes back to the
// source that is installed when it is released, so the source is changed
// only while nothing holds a block.
#pragma once

#include "imaging/MemorySource.h"

void usePixelMemory(const MemorySource* source);
const MemorySource* pixelMemory();
