#include "run/FilterWorkspace.h"

#include "host/HostState.h"
#include "run/DocumentBuffer.h"

// Zero-initialised at load: constant initialisation, no allocation.
FilterWorkspace filterWorkspace;

FilterWorkspace::~FilterWorkspace() = default;

void FilterWorkspace::prepare() {
    light = 8;
    dark = 8;
    method = 1;
    previewLeft = 0;
    previewTop = 0;
    previewLeftMax = 0;
    previewTopMax = 0;
    previewScratch = WindowScratch{nullptr, 0};
    previewBuffer.init();
    previewBuffer.width = kPreviewSize;
    previewBuffer.height = kPreviewSize;
    previewBuffer.allocate();
}

void FilterWorkspace::sizePreview(uint32_t width, uint32_t height) {
    width = width > kPreviewSize ? width : kPreviewSize;
    height = height > kPreviewSize ? height : kPreviewSize;
    if (previewBuffer.pixels != nullptr && previewBuffer.width == width &&
        previewBuffer.height == height) {
        return;
    }
    // The new block first, so that a refusal leaves the shown buffer whole.
    PixelBuffer resized;
    resized.init();
    resized.width = width;
    resized.height = height;
    resized.allocate();
    previewBuffer.release();
    previewBuffer.destroy();
    previewBuffer = resized;
}

void FilterWorkspace::releaseBuffers() {
    previewScratch.release();
    previewBuffer.release();
    previewBuffer.destroy();
}

void FilterWorkspace::runDialog(ChooseParameters choose) {
    if (documentBuffer.pixelCount == 0) {
        return;
    }
    try {
        prepare();
        const intptr_t choice = choose(*this);
        if (choice == 0) {
            previewScratch.release();
            runFullPasses();
        } else if (choice == -1) {
            // The failure keeps the write pass from running.
            setHostResult(filterBadParameters);
        }
        // Cancel: previews never write documentBuffer, so it holds the
        // document as read.
    } catch (...) {
        // A refused allocation leaves here; the blocks made so far go back.
        releaseBuffers();
        throw;
    }
    releaseBuffers();
}
