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

// A window of a full run: the window's pixels as runFullPasses over
// fullRunRegion(filterArea) of the image, `light` and `dark` iterations of
// `method` from `start`, would leave them. filterArea and window lie inside
// the image.
struct WindowRun {
    PassRegion filterArea;
    PassRegion window;
    int32_t light;
    int32_t dark;
    int32_t method;
    RandomState start;
};

// The part of the image that runWindowPasses reads for the run's window: the
// window itself, and where the full run changes some of it, the margin its
// iterations reach within filterArea. Never more than the window grown by
// light + dark on each side. Empty for an empty window. The method and the
// start do not change it.
PassRegion windowInput(const WindowRun& run);

// Writes the run's window into `out` (window.width() x window.height()
// pixels from out.pixels, out.stride pixels per row; byte 3 as the image has
// it), for both methods. `input` holds at least windowInput(run) of the
// image and is only read; `out` must not overlap it. The scratch (two
// buffers of the run region and, with method 2 on a vector path, room for
// the kernels' codes) is kept in `scratch`, also when the call raises (after
// a refusal it is empty). A refusal raises what the memory raises
// (std::bad_alloc when the byte count does not fit size_t, or no memory is
// installed), and `out` then holds partial work. Reentrant: calls on
// different threads with scratches of their own share nothing writable.
// With method 2 a start whose upper word is not jumpable (never reached from
// the module's start) runs on the plain kernels.
void runWindowPasses(const WindowRun& run, const PixelView& input, const PixelRows& out,
                     WindowScratch& scratch);

// The bytes of scratch runWindowPasses needs for the run (0 when it needs
// none), for benchmarks and tests.
std::size_t windowScratchBytes(const WindowRun& run);
