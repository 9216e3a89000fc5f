/*
 * Chooses the babl format and the matching library layout for an input. The model's flags pick one
 * row of encoding names, then gray and alpha pick the name within it, so the layout and bytes per
 * pixel always agree with the format.
 */
#include "gegl/AreaFormat.h"

namespace {

// The encodings, by transfer curve: the space's own (R'G'B'), none (linear)
// and the perceptual sRGB curve (R~G~B~).
struct Encodings {
    const char* gray;
    const char* grayAlpha;
    const char* rgb;
    const char* rgba;
};
constexpr Encodings kSpaceCurve{"Y' u8", "Y'A u8", "R'G'B' u8", "R'G'B'A u8"};
constexpr Encodings kLinear{"Y u8", "YA u8", "RGB u8", "RGBA u8"};
constexpr Encodings kPerceptual{"Y~ u8", "Y~A u8", "R~G~B~ u8", "R~G~B~A u8"};

}  // namespace

AreaFormat areaFormatFor(const Babl* source) {
    const Babl* space = source != nullptr ? babl_format_get_space(source) : nullptr;
    const BablModelFlag flags =
        source != nullptr ? babl_get_model_flags(babl_format_get_model(source)) : BablModelFlag(0);
    // Linear is tested first; a model with neither flag falls to the space's own curve.
    const Encodings& encodings = (flags & BABL_MODEL_FLAG_LINEAR) != 0       ? kLinear
                                 : (flags & BABL_MODEL_FLAG_PERCEPTUAL) != 0 ? kPerceptual
                                                                             : kSpaceCurve;
    const bool gray = (flags & BABL_MODEL_FLAG_GRAY) != 0;
    // Without a source the flags are 0 and alpha is assumed, giving R'G'B'A u8 at 4 bytes; a Y'A
    // float source gives Y'A u8 at 2.
    const bool alpha = source == nullptr || babl_format_has_alpha(source) != 0;
    if (gray) {
        return alpha ? AreaFormat{babl_format_with_space(encodings.grayAlpha, space),
                                  KELVORIN_GRAY_ALPHA, 2}
                     : AreaFormat{babl_format_with_space(encodings.gray, space), KELVORIN_GRAY, 1};
    }
    return alpha ? AreaFormat{babl_format_with_space(encodings.rgba, space), KELVORIN_RGBA, 4}
                 : AreaFormat{babl_format_with_space(encodings.rgb, space), KELVORIN_RGB, 3};
}
