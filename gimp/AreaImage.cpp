/*
 * Copies a rectangle of a GEGL buffer into one packed byte vector, lends that vector to the
 * library, and writes it back. The constructor settles format, channel count and size, and the
 * other methods rely on them unchecked. Filtering changes the vector through the pointer from
 * image(), so write() must come after it.
 */
#include "gimp/AreaImage.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace {

// a x b, or std::bad_alloc when the product does not fit in size_t.
size_t checkedProduct(size_t a, size_t b) {
    // Dividing keeps the test itself from overflowing: with a 32-bit size_t, 65536 x 65536 is
    // refused because 65536 > 65535.
    if (a != 0 && b > std::numeric_limits<size_t>::max() / a) {
        throw std::bad_alloc();
    }
    return a * b;
}

}  // namespace

bool layoutForChannels(int channels, kelvorin_layout* layout) {
    switch (channels) {
        case 1:
            *layout = KELVORIN_GRAY;
            return true;
        case 2:
            *layout = KELVORIN_GRAY_ALPHA;
            return true;
        case 3:
            *layout = KELVORIN_RGB;
            return true;
        case 4:
            *layout = KELVORIN_RGBA;
            return true;
        default:
            return false;
    }
}

AreaImage::AreaImage(GeglBuffer* buffer, const Babl* format, const GeglRectangle& area)
    : area_(area), format_(format), channels_(babl_format_get_n_components(format)) {
    kelvorin_layout layout;
    // The sign test must precede the casts to size_t, where -1 would become huge. Four components
    // in 8 bytes are 16-bit samples and are refused too.
    if (area.width <= 0 || area.height <= 0 || !layoutForChannels(channels_, &layout) ||
        babl_format_get_bytes_per_pixel(format) != channels_) {
        throw std::invalid_argument("not an area of 8-bit pixels");
    }
    const size_t pixels =
        checkedProduct(static_cast<size_t>(area.width), static_cast<size_t>(area.height));
    stored_.resize(checkedProduct(pixels, static_cast<size_t>(channels_)));
    gegl_buffer_get(buffer, &area_, 1.0, format_, stored_.data(), GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
}

kelvorin_image AreaImage::image() {
    kelvorin_image image{};
    image.width = static_cast<uint32_t>(area_.width);
    image.height = static_cast<uint32_t>(area_.height);
    layoutForChannels(channels_, &image.layout);
    image.pixels = stored_.data();
    image.stride = static_cast<size_t>(image.width) * static_cast<size_t>(channels_);
    return image;
}

void AreaImage::write(GeglBuffer* buffer) {
    gegl_buffer_set(buffer, &area_, 0, format_, stored_.data(), GEGL_AUTO_ROWSTRIDE);
}

const uint8_t* AreaImage::stored(uint32_t x, uint32_t y) const {
    // With width 10 and 3 channels, (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
    return stored_.data() + (static_cast<size_t>(y) * static_cast<size_t>(area_.width) + x) *
                                static_cast<size_t>(channels_);
}
