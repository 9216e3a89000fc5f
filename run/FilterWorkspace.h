// The state of one filter run between reading the document and writing it
// back: the parameters, the preview position and the preview's buffer. The
// document itself is documentBuffer alone, from the read pass to the write
// pass: previews read it, the full run after OK filters it in place, and
// after Cancel it still holds the document as read. One global instance,
// zero at load; it holds storage only inside runDialog.
#pragma once

#include <cstdint>

#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"
#include "imaging/WindowPasses.h"

struct FilterWorkspace;

// Shows the parameters dialog for the workspace: 0 for OK, 1 for Cancel and
// -1 when the dialog cannot be created. The dialog stands above the run, so
// the run receives it as an argument.
using ChooseParameters = intptr_t (*)(FilterWorkspace& workspace);

struct FilterWorkspace {
    PixelBuffer previewBuffer;  // the preview window's pixels, 192 x 192 or more
    // The previews' scratch, kept from one preview to the next while the
    // dialog is open.
    WindowScratch previewScratch;
    int32_t light;
    int32_t dark;
    int32_t method;
    uint32_t previewLeft;
    uint32_t previewTop;
    uint32_t previewLeftMax;
    uint32_t previewTopMax;

    virtual ~FilterWorkspace();

    // Asks for the parameters with choose over documentBuffer and leaves in
    // it the filtered image (OK) or, untouched, the document as read
    // (Cancel). A dialog that cannot be created is a failure: the result
    // word gets filterBadParameters. Releases the preview's buffer and
    // scratch on every path, a raised host error included; the scratch goes
    // before the full run, which then has the memory.
    void runDialog(ChooseParameters choose);
    // Sets the defaults and makes the preview's buffer (192 x 192, black).
    void prepare();
    // The preview of `window` (document coordinates, inside documentBuffer),
    // into previewBuffer's top-left corner (which must hold the window); the
    // rest of previewBuffer is left as it is. documentBuffer is only read,
    // and the scratch (previewScratch) follows the window's size. With
    // method 2 the random source first moves on by what a preview has always
    // drawn, 8 x previewRunRegion(window).pixelCount() x iterations values,
    // and the window shows the full run from there: what runFullRun gives
    // if it comes next. Raises when scratch memory is refused, and then
    // leaves the random source where it was.
    void runPreview(const PassRegion& window);
    // The full run in place over documentBuffer, with the host's progress
    // and cancel; the random source goes on where the run leaves it, also
    // when the run is stopped.
    void runFullPasses();
    // Gives previewBuffer the size of a preview control, never less than
    // 192 x 192 either way; a new size starts black. Raises when the memory
    // is refused, leaving the buffer as it was.
    void sizePreview(uint32_t width, uint32_t height);
    // Releases and destroys the preview's buffer and scratch.
    void releaseBuffers();
};

extern FilterWorkspace filterWorkspace;
