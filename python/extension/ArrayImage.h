// A numpy array of 8-bit pixels as the library's image: (height, width) or
// (height, width, channels), channels 1 to 4, each row's pixels packed and
// the rows a positive stride apart. The Python side copies any other array
// into one of these before it comes here.
#pragma once

#include <pybind11/numpy.h>

#include "library/kelvorin.h"

namespace kelvorin_python {

// Whether array's rows can be handed to the library as they lie: uint8,
// two or three dimensions, 1 to 4 channels, each row's bytes packed and
// the rows at a positive stride.
bool fitsRows(const pybind11::array& array);

// The layout of an image of that many channels: gray, gray with alpha, RGB
// or RGBA; 0 for any other count.
int layoutOfChannels(pybind11::ssize_t channels);

// array as an image over its own memory. Raises ValueError when it does not
// fit (fitsRows), or is empty or too large for the library's sizes; and,
// when writeable is asked for, when numpy marks it read-only.
kelvorin_image imageOf(const pybind11::array& array, bool writeable);

}  // namespace kelvorin_python
