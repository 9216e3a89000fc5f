#include "gegl/AreaRender.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "gegl/FilterArea.h"

namespace {

// The bytes of a rectangle's pixels, or std::bad_alloc when they cannot be
// counted in a size_t.
size_t bytesOf(const GeglRectangle& r, int bytesPerPixel) {
    const size_t width = size_t(r.width);
    const size_t height = size_t(r.height);
    const size_t pixel = size_t(bytesPerPixel);
    if (height != 0 && width > SIZE_MAX / pixel / height) {
        throw std::bad_alloc();
    }
    return width * height * pixel;
}

kelvorin_part partIn(const GeglRectangle& extent, const GeglRectangle& r, uint8_t* pixels,
                     kelvorin_layout layout, int bytesPerPixel) {
    const kelvorin_rect place = partOf(extent, r);
    kelvorin_part part{};
    part.image.pixels = pixels;
    part.image.width = place.width;
    part.image.height = place.height;
    part.image.stride = size_t(r.width) * size_t(bytesPerPixel);
    part.image.layout = layout;
    part.x = place.x;
    part.y = place.y;
    return part;
}

// A block of pixels, left uninitialised: every byte is written before it
// is read.
using Block = std::unique_ptr<uint8_t[]>;
Block blockOf(size_t bytes) {
    return Block(new uint8_t[bytes]);
}

}  // namespace

kelvorin_status renderArea(GeglBuffer* input, GeglBuffer* output, const GeglRectangle& extent,
                           const GeglRectangle& area, const kelvorin_settings& settings,
                           const AreaFormat& format) {
    const GeglRectangle need = requiredInput(extent, area, settings);
    const Block in = blockOf(bytesOf(need, format.bytesPerPixel));
    const Block out = blockOf(bytesOf(area, format.bytesPerPixel));
    gegl_buffer_get(input, &need, 1.0, format.format, in.get(), need.width * format.bytesPerPixel,
                    GEGL_ABYSS_NONE);

    kelvorin_status status = KELVORIN_OK;
    const uint32_t width = uint32_t(extent.width);
    const uint32_t height = uint32_t(extent.height);
    if (!format.grayWithAlpha) {
        const kelvorin_part inPart =
            partIn(extent, need, in.get(), format.layout, format.bytesPerPixel);
        const kelvorin_part outPart =
            partIn(extent, area, out.get(), format.layout, format.bytesPerPixel);
        status =
            kelvorin_filter_region(width, height, nullptr, &settings, &inPart, &outPart, nullptr);
    } else {
        // Gray and alpha: the gray plane alone goes through the library, and
        // each output pixel keeps the alpha the input has there.
        const size_t needPixels = bytesOf(need, 1);
        const Block grayIn = blockOf(needPixels);
        const Block grayOut = blockOf(bytesOf(area, 1));
        for (size_t i = 0; i < needPixels; ++i) {
            grayIn[i] = in[2 * i];
        }
        const kelvorin_part inPart = partIn(extent, need, grayIn.get(), KELVORIN_GRAY, 1);
        const kelvorin_part outPart = partIn(extent, area, grayOut.get(), KELVORIN_GRAY, 1);
        status =
            kelvorin_filter_region(width, height, nullptr, &settings, &inPart, &outPart, nullptr);
        const size_t dx = size_t(area.x - need.x);
        const size_t dy = size_t(area.y - need.y);
        for (size_t y = 0; y < size_t(area.height); ++y) {
            const uint8_t* source = in.get() + ((y + dy) * size_t(need.width) + dx) * 2;
            uint8_t* target = out.get() + y * size_t(area.width) * 2;
            const uint8_t* gray = grayOut.get() + y * size_t(area.width);
            for (size_t x = 0; x < size_t(area.width); ++x) {
                target[2 * x] = gray[x];
                target[2 * x + 1] = source[2 * x + 1];
            }
        }
    }
    if (status == KELVORIN_OK) {
        gegl_buffer_set(output, &area, 0, format.format, out.get(),
                        area.width * format.bytesPerPixel);
    }
    return status;
}
