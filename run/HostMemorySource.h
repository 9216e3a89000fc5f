// Host memory as the memory source of the imaging core: the blocks of every
// PixelBuffer and the passes' scratch come from hostAllocate and go back
// through hostFree.
#pragma once

#include "imaging/MemorySource.h"

// A request above 32 bits is refused like any the host cannot serve.
const MemorySource& hostMemorySource();
