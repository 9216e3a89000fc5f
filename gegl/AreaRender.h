// One area of the operation's output, from the input around it through the
// library's region call: the work and memory of a call follow its area.
#pragma once

#include <gegl.h>

#include "gegl/AreaFormat.h"
#include "library/kelvorin.h"

// Writes into `output` over `area` what kelvorin_filter over the whole of
// `extent` (the filter area) with `settings` gives there, reading `input`
// within requiredInput(extent, area, ...) alone. `area` lies inside `extent`.
// Pixels go through blocks of the area's size, in `format`. Raises
// std::bad_alloc when memory for them is refused; another failure of the
// library comes back as its status, with `output` not written.
kelvorin_status renderArea(GeglBuffer* input, GeglBuffer* output, const GeglRectangle& extent,
                           const GeglRectangle& area, const kelvorin_settings& settings,
                           const AreaFormat& format);
