#include "run/PreviewComputation.h"

#include "run/FilterWorkspace.h"

void computePreview(FilterWorkspace& workspace) {
    const PixelBuffer& result = workspace.runPasses(PassScope::previewWindow);
    PixelBuffer& preview = workspace.previewBuffer;
    result.copyRectTo(workspace.previewLeft, workspace.previewTop, preview.width, preview.height,
                      preview);
}
