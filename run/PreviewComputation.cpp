/*
 * Runs the preview passes on the part of the preview window that lies in the document, possibly an
 * empty one.
 */
#include "run/PreviewComputation.h"

#include <algorithm>

#include "run/DocumentBuffer.h"
#include "run/FilterWorkspace.h"

void computePreview(FilterWorkspace& workspace) {
    const PixelBuffer& preview = workspace.previewBuffer;
    const uint32_t left = std::min(workspace.previewLeft, documentBuffer.width);
    const uint32_t top = std::min(workspace.previewTop, documentBuffer.height);
    // Capping left first keeps this subtraction from wrapping: width 100, left 90, preview 64
    // gives right 100.
    const uint32_t right = left + std::min(preview.width, documentBuffer.width - left);
    const uint32_t bottom = top + std::min(preview.height, documentBuffer.height - top);
    workspace.runPreview(PassRegion{left, top, right, bottom});
}
