// Where the effect works in GEGL's coordinates: the filter area is the
// input's extent, wherever it starts, and the library sees it as a whole
// image whose top-left pixel is the extent's.
#pragma once

#include <gegl.h>

#include "library/kelvorin.h"

// The part of `extent` that an area of it needs for its result, with the
// settings' light and dark: the area grown by the margin the iterations
// reach, clipped to the extent (empty for an empty or outside area).
GeglRectangle requiredInput(const GeglRectangle& extent, const GeglRectangle& area,
                            const kelvorin_settings& settings);

// The output that a change of the input within `changed` can alter: the
// change grown by light + dark on every side, clipped to the extent.
GeglRectangle invalidatedBy(const GeglRectangle& extent, const GeglRectangle& changed,
                            const kelvorin_settings& settings);

// `area` in the library's coordinates over `extent`; area lies inside it.
kelvorin_rect partOf(const GeglRectangle& extent, const GeglRectangle& area);
