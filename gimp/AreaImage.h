// The pixels of a drawable's filter rectangle in memory, in the drawable's
// own 8-bit format, and the view of them the library filters.
#ifndef GIMP_AREAIMAGE_H
#define GIMP_AREAIMAGE_H

#include <gegl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/kelvorin.h"

// The library's layout for a drawable of `channels` 8-bit channels: gray,
// gray with alpha, RGB, RGBA. False for any other count.
bool layoutForChannels(int channels, kelvorin_layout* layout);

class AreaImage {
  public:
    // Reads `area` of `buffer` in `format` (8 bits a channel, 1 to 4
    // channels). Throws std::bad_alloc when the area's bytes cannot be had
    // (its byte count is checked before anything is asked for) and
    // std::invalid_argument for a format of another kind.
    AreaImage(GeglBuffer* buffer, const Babl* format, const GeglRectangle& area);

    const GeglRectangle& area() const { return area_; }
    int channels() const { return channels_; }

    // The pixels the library filters.
    kelvorin_image image();

    // Writes the pixels into `area` of `buffer` in the format they were
    // read in.
    void write(GeglBuffer* buffer);

    // The bytes of the drawable's format at (x, y) of the area.
    const uint8_t* stored(uint32_t x, uint32_t y) const;

  private:
    GeglRectangle area_;
    const Babl* format_;
    int channels_;
    std::vector<uint8_t> stored_;  // the area as read, channels_ bytes a pixel
};

#endif
