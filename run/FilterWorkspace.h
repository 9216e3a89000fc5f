// The state of one filter run between reading the document and writing it
// back: the parameters, the preview position and the three buffers of the
// dialog. One global instance, zero at load; it holds storage only inside
// runDialog.
#pragma once

#include <cstdint>

#include "imaging/DocumentRestore.h"
#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"

struct FilterWorkspace;

// Shows the parameters dialog for the workspace: 0 for OK, 1 for Cancel and
// -1 when the dialog cannot be created. The dialog stands above the run, so
// the run receives it as an argument.
using ChooseParameters = intptr_t (*)(FilterWorkspace& workspace);

// What a run of the passes covers: the whole image after OK, or the part
// around the preview window for the dialog.
enum class PassScope : uint8_t { wholeImage, previewWindow };

struct FilterWorkspace {
    PixelBuffer previewBuffer;  // the preview window's pixels, 192 x 192 or more
    PixelBuffer workBuffer;     // second buffer of the passes, document size
    PixelBuffer backupBuffer;   // the document as read
    int32_t light;
    int32_t dark;
    int32_t method;
    uint32_t previewLeft;
    uint32_t previewTop;
    uint32_t previewLeftMax;
    uint32_t previewTopMax;
    // What previews changed in documentBuffer since the last restore; set
    // when the buffers are prepared, forgotten when they are released.
    DocumentRestore restore;

    virtual ~FilterWorkspace();

    // Asks for the parameters with choose over documentBuffer and leaves in
    // it the filtered image (OK) or the document as read (Cancel). A dialog
    // that cannot be created is a failure: the result word gets
    // filterBadParameters. Releases its three buffers on every path, a
    // raised host error included.
    void runDialog(ChooseParameters choose);
    // Sets the defaults and makes the three buffers from documentBuffer.
    void prepare();
    // Runs the light and dark iterations from backupBuffer over the scope
    // (the whole image with progress reports, or around the preview window
    // without them); returns the buffer that holds the result:
    // documentBuffer or workBuffer.
    PixelBuffer& runPasses(PassScope scope);
    // Gives previewBuffer the size of a preview control, never less than
    // 192 x 192 either way; a new size starts black. Raises when the memory
    // is refused, leaving the buffer as it was.
    void sizePreview(uint32_t width, uint32_t height);
    // Releases and destroys the three buffers.
    void releaseBuffers();
};

extern FilterWorkspace filterWorkspace;
