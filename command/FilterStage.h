// The filter as a stage of a libvips pipeline: an image whose pixels are
// the library's region call (kelvorin_filter_region) over its input,
// computed piece by piece as libvips' threads ask for them, each piece from
// the input around it that the piece depends on (the piece grown by light +
// dark pixels). So decoding, filtering and encoding overlap, the image is
// never held whole, and the result is the same bytes as kelvorin_filter
// over the whole image. Each of libvips' sequences keeps a scratch of the
// library's, so that a piece asks for memory only when it is larger than
// those before it.
//
// The input's bands: 1 gray, 2 gray with alpha, 3 RGB, 4 RGBA, filtered as
// the library's layouts of as many channels (alpha kept). Gray is filtered
// as the module filters an RGB document whose three planes hold it.
#pragma once

#include <memory>
#include <string>

#include "command/StageFailure.h"
#include "command/StagePieces.h"
#include "command/VipsImageRef.h"
#include "command/VipsMessages.h"
#include "library/kelvorin.h"

struct StageSettings {
    kelvorin_settings filter;             // light, dark, method, random; no callbacks
    const kelvorin_rect* rect = nullptr;  // null: the whole image
    StagePieces pieces = StagePieces::tiles;
};

// The stage over in (8-bit, 1 to 4 bands; the caller has checked the
// rectangle and settings with kelvorin_region_input), with in's metadata.
// Failures inside it are recorded in failure, with the file's libvips
// messages taken from messages; so is a warning of the decoder's (the file
// is damaged). A failure leaves its piece and every later one black and
// stops no pipeline: the caller finds it in failure once the pipeline has
// run. Null with error when libvips refuses the pipeline.
VipsImageRef filterStage(VipsImage* in, const StageSettings& settings,
                         const std::shared_ptr<FileMessages>& messages,
                         const std::shared_ptr<StageFailure>& failure, std::string& error);
