// The preview: the pixels of a window as the full run would leave them,
// computed from the window and the margin its iterations reach alone, so that
// its cost and memory follow the window, never the document.
//
// How: after n iterations a pixel depends only on the pixels up to n away.
// The part of the window that the full run changes (its intersection with
// fullRunRegion(filterArea)), grown by n on each side and clipped to the
// filter area, is copied into two scratch buffers; iteration i runs over
// that part grown by n - 1 - i (within the full run's region), alternating
// between them, so that every pixel it reads holds what the full run has
// there at that point. Method 2 starts each row piece of each iteration at
// the draw where the full run's sequence has its first pixel: iteration i,
// pixel (x, y) of the full region R draws values
// 8 x (i x |R| + (y - R.top) x R.width + (x - R.left)) onwards, found by
// jumping ahead (RandomSource.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"
#include "imaging/RandomSource.h"

// The window's pixels as runFullPasses over fullRunRegion(filterArea) of
// `document`, starting from `start`, would leave them (both methods; byte 3
// as the document has it). `filterArea` lies inside the document and
// `window` too; `out` receives window.width() x window.height() pixels,
// `outStride` pixels per row. Reads `document` only. Its scratch (one block:
// two buffers of the run region and, with method 2 on a vector path, room
// for the kernels' codes) comes from the installed pixel memory and goes
// back on every path; a refusal raises what the memory raises (std::bad_alloc when
// the byte count does not fit size_t, or no memory is installed), and `out`
// then holds partial work. Reentrant: calls on different threads share
// nothing writable. The random source's global state is neither read nor
// written. With method 2 a start whose upper word is not jumpable (never
// reached from the module's start) is advanced to each piece's draws by
// advanceRandomWord, on the plain kernels.
void runPreviewPasses(const PixelBuffer& document, const PassRegion& filterArea,
                      const PassRegion& window, int32_t light, int32_t dark, int32_t method,
                      const RandomState& start, uint32_t* out, std::size_t outStride);

// Scratch a caller keeps across previews (the dialog's, while it is open),
// so that a preview asks for memory only when it needs more than the one
// before: one block of the installed pixel memory, replaced by a larger one
// when a preview needs it. All zero is empty; release gives the block back
// (to the memory installed then).
struct PreviewScratch {
    void* block;
    std::size_t bytes;
    void release();
};

// As above, with the scratch in `scratch`, which keeps it afterwards, also
// when the call raises (after a refusal it is empty). Reentrant for calls
// with scratches of their own.
void runPreviewPasses(const PixelBuffer& document, const PassRegion& filterArea,
                      const PassRegion& window, int32_t light, int32_t dark, int32_t method,
                      const RandomState& start, uint32_t* out, std::size_t outStride,
                      PreviewScratch& scratch);

// The bytes of scratch runPreviewPasses needs for these arguments with a
// jumpable start (0 when it needs none), for benchmarks and tests.
std::size_t previewScratchBytes(const PassRegion& filterArea, const PassRegion& window,
                                int32_t light, int32_t dark, int32_t method);
