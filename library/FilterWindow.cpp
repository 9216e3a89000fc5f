// kelvorin_filter_window: the checks, the window as a region whose input is
// the whole image, and the one catch of the C edge.
#include <new>

#include "imaging/PassRegion.h"
#include "library/ArgumentChecks.h"
#include "library/HeapPixelMemory.h"
#include "library/RegionRun.h"
#include "library/RegionScratch.h"
#include "library/kelvorin.h"

// Treats the whole image as the input part, placed at 0,0, so whatever the window reads around
// itself is there. out holds the window's pixels alone: for a window at 10,20 of 30 x 40, out must
// be 30 x 40 and stands for columns 10 to 39 and rows 20 to 59 of the image.
extern "C" kelvorin_status kelvorin_filter_window(const kelvorin_image* image,
                                                  const kelvorin_rect* rect,
                                                  const kelvorin_rect* window,
                                                  const kelvorin_settings* settings,
                                                  const kelvorin_image* out) {
    try {
        if (window == nullptr || settings == nullptr || out == nullptr) {
            return KELVORIN_ERROR_NULL_ARGUMENT;
        }
        ImageShape shape{};
        ImageShape outShape{};
        PixelRect area{};
        PixelRect windowArea{};
        // Each later check runs only while status is still OK, so the first failure decides the
        // code returned. checkImage comes first because the rectangle checks need the shape it
        // fills in.
        kelvorin_status status = checkImage(image, shape);
        if (status == KELVORIN_OK) {
            status = checkImage(out, outShape);
        }
        if (status == KELVORIN_OK && outShape.layout != shape.layout) {
            status = KELVORIN_ERROR_BAD_LAYOUT;
        }
        if (status == KELVORIN_OK) {
            status = checkRect(rect, shape, area);
        }
        if (status == KELVORIN_OK) {
            status = checkRect(window, shape, windowArea);
        }
        if (status == KELVORIN_OK &&
            (outShape.width != windowArea.width || outShape.height != windowArea.height)) {
            status = KELVORIN_ERROR_BAD_SIZE;
        }
        if (status == KELVORIN_OK) {
            status = checkSettings(*settings);
        }
        if (status != KELVORIN_OK) {
            return status;
        }
        // Needed before runRegion, which may take blocks from the installed source.
        useHeapPixelMemory();
        // Lives for this call only, so its blocks go back on return and on an exception alike.
        kelvorin_scratch scratch;
        runRegion(regionOf(area), *settings,
                  PlacedPart{shape, PassRegion{0, 0, shape.width, shape.height}},
                  PlacedPart{outShape, regionOf(windowArea)}, scratch);
        return KELVORIN_OK;
    } catch (const std::bad_alloc&) {
        return KELVORIN_ERROR_NO_MEMORY;
    } catch (...) {
        // No exception may pass into a C caller.
        return KELVORIN_ERROR_INTERNAL;
    }
}
