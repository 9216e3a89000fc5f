/*
 * Turns a caller's raw image, rectangle and settings into values that can be indexed without
 * wrapping. Each check returns at its first failure and writes its output only on success, so a
 * rejected argument leaves shape or area as it was. checkImage has to succeed before the
 * ImageShape form of checkRect, which takes its bounds from the filled shape.
 */
#include "library/ArgumentChecks.h"

#include <cstring>

#include "imaging/RandomGenerator.h"

namespace {

// The layout is read as the int it is stored as: a caller may pass any
// value, and loading one outside the enumeration as the enumeration type
// would be undefined.
static_assert(sizeof(kelvorin_layout) == sizeof(int), "the layout is stored as an int");

int layoutValue(const kelvorin_image& image) {
    int value = 0;
    std::memcpy(&value, &image.layout, sizeof value);
    return value;
}

constexpr int kMaxIterations = 32;

bool iterationsInRange(int count) {
    return count >= 0 && count <= kMaxIterations;
}

}  // namespace

kelvorin_status checkImage(const kelvorin_image* image, ImageShape& shape) {
    if (image == nullptr || image->pixels == nullptr) {
        return KELVORIN_ERROR_NULL_ARGUMENT;
    }
    const int layout = layoutValue(*image);
    const unsigned channels = kelvorin_layout_channels(layout);
    if (channels == 0) {
        return KELVORIN_ERROR_BAD_LAYOUT;
    }
    // Zero channels were refused above, so the division is defined. With a 32-bit size_t and 4
    // channels, widths above 1073741823 stop here, before rowBytes could wrap.
    if (image->width == 0 || image->height == 0 || image->width > SIZE_MAX / channels) {
        return KELVORIN_ERROR_BAD_SIZE;
    }
    const size_t rowBytes = size_t(image->width) * channels;
    if (image->stride < rowBytes) {
        return KELVORIN_ERROR_BAD_STRIDE;
    }
    // The bytes from the first pixel to the end of the last row: no object
    // may be larger than PTRDIFF_MAX bytes, nor reach past the address space.
    const size_t limit = size_t(PTRDIFF_MAX);
    const size_t rowsBefore = size_t(image->height) - 1;
    // Testing rowBytes first keeps the subtraction from wrapping, and stride is at least rowBytes,
    // so never zero. Width 10, 3 channels, stride 32 and height 5 span 4 x 32 + 30 = 158 bytes;
    // the last row needs no padding.
    if (rowBytes > limit || rowsBefore > (limit - rowBytes) / image->stride) {
        return KELVORIN_ERROR_BAD_SIZE;
    }
    const size_t span = rowsBefore * image->stride + rowBytes;
    if (reinterpret_cast<uintptr_t>(image->pixels) > UINTPTR_MAX - span) {
        return KELVORIN_ERROR_BAD_SIZE;
    }
    shape.pixels = image->pixels;
    shape.width = image->width;
    shape.height = image->height;
    shape.stride = image->stride;
    shape.layout = static_cast<kelvorin_layout>(layout);
    shape.channels = channels;
    return KELVORIN_OK;
}

kelvorin_status checkRect(const kelvorin_rect* rect, uint32_t width, uint32_t height,
                          PixelRect& area) {
    if (rect == nullptr) {
        area = PixelRect{0, 0, width, height};
        return KELVORIN_OK;
    }
    // The sums are 64-bit because x 4294967295 plus width 2 would wrap to 1 in 32 bits and pass.
    if (rect->width == 0 || rect->height == 0 || uint64_t(rect->x) + rect->width > width ||
        uint64_t(rect->y) + rect->height > height) {
        return KELVORIN_ERROR_BAD_RECT;
    }
    area = PixelRect{rect->x, rect->y, rect->width, rect->height};
    return KELVORIN_OK;
}

kelvorin_status checkRect(const kelvorin_rect* rect, const ImageShape& shape, PixelRect& area) {
    return checkRect(rect, shape.width, shape.height, area);
}

kelvorin_status checkSettings(const kelvorin_settings& settings) {
    if (!iterationsInRange(settings.light) || !iterationsInRange(settings.dark) ||
        (settings.method != 1 && settings.method != 2)) {
        return KELVORIN_ERROR_BAD_SETTINGS;
    }
    // Method 1 skips this test, so its random words may hold any value.
    if (settings.method == 2 && (!isJumpableWord(settings.random.upper, kUpperMultiplier) ||
                                 !isJumpableWord(settings.random.lower, kLowerMultiplier))) {
        return KELVORIN_ERROR_BAD_SETTINGS;
    }
    return KELVORIN_OK;
}
