#include "gegl/AreaRender.h"

#include <algorithm>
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

// The pieces an area is computed in, at most kPieceSide pixels each way:
// GEGL may hand a thread megapixels at once (a whole chunk split among its
// threads), and the blocks and the library's scratch follow the piece.
// Each piece also computes the margin its iterations reach around it, so
// pieces much smaller would repeat much of that work.
constexpr int kPieceSide = 256;

// The blocks of one area's pieces, allocated once for the largest piece:
// the input part the piece needs (never more than the piece grown by light
// + dark on every side) and the piece's output.
class PieceBlocks {
  public:
    PieceBlocks(const GeglRectangle& area, const kelvorin_settings& settings,
                const AreaFormat& format)
        : format_(format) {
        const int side = 2 * (settings.light + settings.dark);
        const GeglRectangle piece{0, 0, std::min(area.width, kPieceSide),
                                  std::min(area.height, kPieceSide)};
        const GeglRectangle need{0, 0, piece.width + side, piece.height + side};
        in_ = blockOf(bytesOf(need, format.bytesPerPixel));
        out_ = blockOf(bytesOf(piece, format.bytesPerPixel));
    }

    // Writes the piece of `output` from `input` within `need`.
    kelvorin_status render(GeglBuffer* input, GeglBuffer* output, const GeglRectangle& extent,
                           const GeglRectangle& piece, const GeglRectangle& need,
                           const kelvorin_settings& settings, kelvorin_scratch* scratch) {
        const int bytes = format_.bytesPerPixel;
        gegl_buffer_get(input, &need, 1.0, format_.format, in_.get(), need.width * bytes,
                        GEGL_ABYSS_NONE);
        const uint32_t width = uint32_t(extent.width);
        const uint32_t height = uint32_t(extent.height);
        const kelvorin_part inPart = partIn(extent, need, in_.get(), format_.layout, bytes);
        const kelvorin_part outPart = partIn(extent, piece, out_.get(), format_.layout, bytes);
        const kelvorin_status status =
            kelvorin_filter_region(width, height, nullptr, &settings, &inPart, &outPart, scratch);
        if (status == KELVORIN_OK) {
            gegl_buffer_set(output, &piece, 0, format_.format, out_.get(), piece.width * bytes);
        }
        return status;
    }

  private:
    AreaFormat format_;
    Block in_;
    Block out_;
};

struct ScratchFree {
    void operator()(kelvorin_scratch* scratch) const { kelvorin_scratch_free(scratch); }
};

}  // namespace

kelvorin_status renderArea(GeglBuffer* input, GeglBuffer* output, const GeglRectangle& extent,
                           const GeglRectangle& area, const kelvorin_settings& settings,
                           const AreaFormat& format) {
    PieceBlocks blocks(area, settings, format);
    // The library's scratch, kept from one piece to the next.
    const std::unique_ptr<kelvorin_scratch, ScratchFree> scratch(kelvorin_scratch_new());
    if (scratch == nullptr) {
        throw std::bad_alloc();
    }
    // In 64 bits: an area may end near the largest int.
    const int64_t right = int64_t(area.x) + area.width;
    const int64_t bottom = int64_t(area.y) + area.height;
    for (int64_t y = area.y; y < bottom; y += kPieceSide) {
        for (int64_t x = area.x; x < right; x += kPieceSide) {
            const GeglRectangle piece{int(x), int(y), int(std::min<int64_t>(kPieceSide, right - x)),
                                      int(std::min<int64_t>(kPieceSide, bottom - y))};
            const kelvorin_status status =
                blocks.render(input, output, extent, piece, requiredInput(extent, piece, settings),
                              settings, scratch.get());
            if (status != KELVORIN_OK) {
                return status;
            }
        }
    }
    return KELVORIN_OK;
}
