// One area of the operation's output, from the input around it through the
// library's region call: the work and memory of a call follow its area.
#pragma once

#include <gegl.h>

#include "gegl/AreaFormat.h"
#include "library/kelvorin.h"

// Writes into `output` over `area` what kelvorin_filter over the whole of
// `extent` (the filter area) with `settings` gives there, reading `input`
// within requiredInput(extent, area, ...) alone. `area` lies inside `extent`.
// The area is computed piece by piece, its pixels going through blocks of
// a piece's size in `format`. Raises std::bad_alloc when memory for them is
// refused; another failure of the library comes back as its status, with
// `output` written in some pieces of the area and not in others.
kelvorin_status renderArea(GeglBuffer* input, GeglBuffer* output, const GeglRectangle& extent,
                           const GeglRectangle& area, const kelvorin_settings& settings,
                           const AreaFormat& format);
