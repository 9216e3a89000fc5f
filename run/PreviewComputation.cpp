#include "run/PreviewComputation.h"

#include "run/FilterWorkspace.h"

void computePreview(FilterWorkspace& workspace) {
    const PixelBuffer& result = workspace.runPasses(PassScope::previewWindow);
    result.copyRectTo(workspace.previewLeft, workspace.previewTop, kPreviewSize, kPreviewSize,
                      workspace.previewBuffer);
}
