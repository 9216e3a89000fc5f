// A window of the full run's result, computed from the window and the margin
// its iterations reach alone, so that its cost and memory follow the window,
// never the image: the dialog's preview, and the library's regions, which
// compute a large image piece by piece.
//
// How: after n iterations a pixel depends only on the pixels up to n away.
// The part of the window that the full run changes (its intersection with
// fullRunRegion(filterArea)), grown by n on each side and clipped to the
// filter area, is copied into two scratch buffers; iteration i runs over
// that part grown by n - 1 - i (within the full run's region), alternating
// between them, so that every pixel it reads holds what the full run has
// there at that point. Method 2 starts each row piece of each iteration at
// the draw where the full run's sequence has its first pixel (DrawPositions.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/PassRegion.h"
#include "imaging/PixelView.h"
#include "imaging/RandomGenerator.h"

// Scratch a caller keeps from one window to the next (the dialog's, while it
// is open; a library caller's, per thread), so that a window asks for memory
// only when it needs more than the one before: one block of the installed
// pixel memory, replaced by a larger one when a window needs it. All zero is
// empty; release gives the block back (to the memory installed then).
struct WindowScratch {
    void* block;
    std::size_t bytes;
    void release();
};

// The part of the image that runWindowPasses reads for `window`: the window
// itself, and where the full run changes some of it, the margin its
// iterations reach within filterArea. Never more than the window grown by
// light + dark on each side. Empty for an empty window.
PassRegion windowInput(const PassRegion& filterArea, const PassRegion& window, int32_t light,
                       int32_t dark);

// The window's pixels as runFullPasses over fullRunRegion(filterArea) of the
// image, starting from `start`, would leave them (both methods; byte 3 as the
// image has it). `filterArea` and `window` lie inside the image; `input`
// holds at least windowInput(...) of it and is only read. `out` receives
// window.width() x window.height() pixels, `outStride` pixels per row, and
// must not overlap input. The scratch (two buffers of the run region and,
// with method 2 on a vector path, room for the kernels' codes) is kept in
// `scratch`, also when the call raises (after a refusal it is empty). A
// refusal raises what the memory raises (std::bad_alloc when the byte count
// does not fit size_t, or no memory is installed), and `out` then holds
// partial work. Reentrant: calls on different threads with scratches of
// their own share nothing writable. With method 2 a start whose upper word
// is not jumpable (never reached from the module's start) runs on the plain
// kernels.
void runWindowPasses(const PixelView& input, const PassRegion& filterArea, const PassRegion& window,
                     int32_t light, int32_t dark, int32_t method, const RandomState& start,
                     uint32_t* out, std::size_t outStride, WindowScratch& scratch);

// The bytes of scratch runWindowPasses needs for these arguments with a
// jumpable start (0 when it needs none), for benchmarks and tests.
std::size_t windowScratchBytes(const PassRegion& filterArea, const PassRegion& window,
                               int32_t light, int32_t dark, int32_t method);
