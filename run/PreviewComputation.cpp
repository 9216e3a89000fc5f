#include "run/PreviewComputation.h"

#include "run/FilterWorkspace.h"

namespace {

struct PreviewModeScope {
    explicit PreviewModeScope(FilterWorkspace& w) : workspace(w) { workspace.previewMode = 1; }
    ~PreviewModeScope() { workspace.previewMode = 0; }
    PreviewModeScope(const PreviewModeScope&) = delete;
    PreviewModeScope& operator=(const PreviewModeScope&) = delete;
    FilterWorkspace& workspace;
};

}  // namespace

void computePreview(FilterWorkspace& workspace) {
    PreviewModeScope scope(workspace);
    const PixelBuffer& result = workspace.runPasses();
    result.copyRectTo(workspace.previewLeft, workspace.previewTop, kPreviewSize, kPreviewSize,
                      workspace.previewBuffer);
}
