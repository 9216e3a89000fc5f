// The region call's scratch of the calling thread, kept from one call to the
// next as long as the thread lives (a Dask worker's threads filter chunk
// after chunk), and freed when the thread ends.
#pragma once

#include "library/kelvorin.h"

namespace kelvorin_python {

// The calling thread's scratch; null when memory was refused, which the
// region call then does without.
kelvorin_scratch* threadScratch();

}  // namespace kelvorin_python
