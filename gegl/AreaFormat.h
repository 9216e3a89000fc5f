// The pixels the operation works on: 8 bits a channel, in the encoding of
// the input's own values, so that what the effect steps through are the
// stored values and whatever it leaves alone comes back unchanged.
#pragma once

#include <babl/babl.h>

#include "library/kelvorin.h"

struct AreaFormat {
    const Babl* format;      // the babl format of both pads
    kelvorin_layout layout;  // the library's layout of the pixels given to it
    int bytesPerPixel;       // of format
};

// For an input of format `source` (null when nothing is connected): gray
// stays gray, alpha is kept when there is one, and linear, perceptual and
// the space's own transfer curve each keep theirs, in the source's space.
AreaFormat areaFormatFor(const Babl* source);
