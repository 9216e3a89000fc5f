/*
 * Works out how large a picture appears at a given DPI and resamples its pixels to that size. The
 * size starts from DPI scaling and gives way to the frame's fit as soon as either side exceeds it.
 * Resampling turns each axis into a table of source index pairs and weights, then mixes along the
 * two chosen rows and finally between them. No state is kept between calls; the caller supplies
 * both pixel blocks.
 */
#include "dialog/BannerScaling.h"

#include <cstddef>
#include <vector>

BannerSize frameFit(uint32_t frameWidth, uint32_t frameHeight, uint32_t pictureWidth,
                    uint32_t pictureHeight) {
    // A zero picture side would divide by zero below, and an empty frame gives nothing to fit.
    if (pictureWidth == 0 || pictureHeight == 0 || frameWidth == 0 || frameHeight == 0) {
        return BannerSize{pictureWidth, pictureHeight};
    }
    // The width limits when frameWidth / pictureWidth <= frameHeight /
    // pictureHeight; compared as products in 64 bits.
    if (uint64_t(frameWidth) * pictureHeight <= uint64_t(frameHeight) * pictureWidth) {
        // Adding half the divisor rounds to nearest: a 300 x 200 picture in a 100 x 100 frame gets
        // 40300 / 600 = 67 rows.
        const uint64_t height = (uint64_t(frameWidth) * pictureHeight * 2 + pictureWidth) /
                                (uint64_t(pictureWidth) * 2);
        return BannerSize{frameWidth, uint32_t(height > 0 ? height : 1)};
    }
    const uint64_t width =
        (uint64_t(frameHeight) * pictureWidth * 2 + pictureHeight) / (uint64_t(pictureHeight) * 2);
    return BannerSize{uint32_t(width > 0 ? width : 1), frameHeight};
}

BannerSize bannerSize(uint32_t dpi, uint32_t frameWidth, uint32_t frameHeight,
                      uint32_t pictureWidth, uint32_t pictureHeight) {
    if (dpi == 0 || dpi == 96) {
        return BannerSize{pictureWidth, pictureHeight};
    }
    // In 64 bits: no product of a side and a DPI can wrap. Rounded to the
    // nearest pixel: (side * dpi + 48) / 96.
    const uint64_t width = (uint64_t(pictureWidth) * dpi + 48) / 96;
    const uint64_t height = (uint64_t(pictureHeight) * dpi + 48) / 96;
    const BannerSize fit = frameFit(frameWidth, frameHeight, pictureWidth, pictureHeight);
    // One side past the fit replaces both, which keeps the aspect: 300 x 200 at 144 DPI wants 450
    // x 300, but a 400 x 400 frame gives 400 x 267.
    if (width > fit.width || height > fit.height) {
        return fit;
    }
    return BannerSize{uint32_t(width > 0 ? width : 1), uint32_t(height > 0 ? height : 1)};
}

namespace {

// Where each destination column (or row) samples the source: the two source
// indices and the weight of the second in 1/256.
struct Tap {
    uint32_t first;
    uint32_t second;
    uint32_t weight;
};

std::vector<Tap> taps(uint32_t sourceExtent, uint32_t destExtent) {
    std::vector<Tap> result(destExtent);
    for (uint32_t d = 0; d < destExtent; ++d) {
        // The centre of destination pixel d in source coordinates, times 256:
        // ((d + 0.5) * source / dest - 0.5) * 256.
        const int64_t centre =
            (int64_t(2 * d + 1) * sourceExtent * 256) / (int64_t(2) * destExtent) - 128;
        const int64_t last = int64_t(sourceExtent) - 1;
        if (centre <= 0) {
            result[d] = Tap{0, 0, 0};
        } else if (centre >= last * 256) {
            result[d] = Tap{uint32_t(last), uint32_t(last), 0};
        } else {
            // Here centre lies strictly between 0 and last * 256, so first + 1 is still a valid
            // index. Scaling 2 pixels to 4 gives centres -64, 64, 192 and 320: the outer two are
            // held at the edges, the inner two blend pixels 0 and 1 with weights 64 and 192.
            const uint32_t first = uint32_t(centre / 256);
            result[d] = Tap{first, first + 1, uint32_t(centre % 256)};
        }
    }
    return result;
}

uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const uint32_t x = (a >> shift) & 0xFFu;
        const uint32_t y = (b >> shift) & 0xFFu;
        // The 128 rounds to nearest, and the sum stays below 65536, so no byte carries into its
        // neighbour: 10 and 20 at weight 64 give 3328 >> 8 = 13.
        out |= ((x * (256 - weight) + y * weight + 128) >> 8) << shift;
    }
    return out;
}

}  // namespace

void scaleSmoothly(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight,
                   uint32_t* dest, uint32_t destWidth, uint32_t destHeight) {
    if (sourceWidth == 0 || sourceHeight == 0) {
        return;
    }
    const std::vector<Tap> columns = taps(sourceWidth, destWidth);
    const std::vector<Tap> rows = taps(sourceHeight, destHeight);
    for (uint32_t y = 0; y < destHeight; ++y) {
        const uint32_t* upper = source + size_t(rows[y].first) * sourceWidth;
        const uint32_t* lower = source + size_t(rows[y].second) * sourceWidth;
        uint32_t* out = dest + size_t(y) * destWidth;
        for (uint32_t x = 0; x < destWidth; ++x) {
            const Tap& c = columns[x];
            const uint32_t top = blend(upper[c.first], upper[c.second], c.weight);
            const uint32_t bottom = blend(lower[c.first], lower[c.second], c.weight);
            out[x] = blend(top, bottom, rows[y].weight);
        }
    }
}
