/*
 * Turns a numpy array into a kelvorin_image that points at the array's own memory, without copying
 * pixels. imageOf first has fitsRows check element type, dimensions and strides, then applies the
 * size and write checks before it narrows the sides to 32 bits. The image holds no reference to
 * the array, so the array must outlive it.
 */
#include "python/extension/ArrayImage.h"

#include <cstdint>
#include <limits>

namespace py = pybind11;

namespace kelvorin_python {

namespace {

py::ssize_t channelsOf(const py::array& array) {
    return array.ndim() == 3 ? array.shape(2) : 1;
}

}  // namespace

int layoutOfChannels(py::ssize_t channels) {
    switch (channels) {
        case 1:
            return KELVORIN_GRAY;
        case 2:
            return KELVORIN_GRAY_ALPHA;
        case 3:
            return KELVORIN_RGB;
        case 4:
            return KELVORIN_RGBA;
        default:
            return 0;
    }
}

bool fitsRows(const py::array& array) {
    if (!py::isinstance<py::array_t<uint8_t>>(array) || array.ndim() < 2 || array.ndim() > 3) {
        return false;
    }
    const py::ssize_t height = array.shape(0);
    const py::ssize_t width = array.shape(1);
    const py::ssize_t channels = channelsOf(array);
    if (layoutOfChannels(channels) == 0) {
        return false;
    }
    // A dimension of length 1 has no step to keep: any stride serves there.
    if (array.ndim() == 3 && channels > 1 && array.strides(2) != 1) {
        return false;
    }
    if (width > 1 && array.strides(1) != channels) {
        return false;
    }
    // Dividing the stride avoids an overflow in width * channels. With 3 channels, a stride of 16
    // holds 16 / 3 = 5 pixels, so width 5 fits and width 6 does not. The divisor is non-zero here,
    // as layoutOfChannels accepted it.
    return height == 1 || (width <= array.strides(0) / channels && array.strides(0) > 0);
}

kelvorin_image imageOf(const py::array& array, bool writeable) {
    if (!fitsRows(array)) {
        throw py::value_error("the array's pixels are not packed rows of 8-bit channels");
    }
    const py::ssize_t height = array.shape(0);
    const py::ssize_t width = array.shape(1);
    const py::ssize_t channels = channelsOf(array);
    constexpr py::ssize_t kMaxSide = std::numeric_limits<uint32_t>::max();
    if (width == 0 || height == 0) {
        throw py::value_error("the image is empty");
    }
    if (width > kMaxSide || height > kMaxSide) {
        throw py::value_error("the image is larger than 4294967295 pixels on a side");
    }
    if (writeable && !array.writeable()) {
        throw py::value_error("the array is read-only");
    }
    const size_t row = size_t(width) * size_t(channels);
    kelvorin_image image{};
    // The library writes only through images it is given to write; a
    // source is only read.
    image.pixels = static_cast<uint8_t*>(const_cast<void*>(array.data()));
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    // A single row passes fitsRows with any stride, even a negative one, which size_t would turn
    // into a huge number; the packed row length stands in for it.
    image.stride = height == 1 ? row : size_t(array.strides(0));
    image.layout = static_cast<kelvorin_layout>(layoutOfChannels(channels));
    return image;
}

}  // namespace kelvorin_python
