// How the core's pixels lie in memory. The passes change each colour byte
// of a pixel alone, from the same byte of its neighbours, so the order of
// the colour bytes does not matter to them.
#pragma once

#include <cstdint>

enum class PixelFormat : uint8_t {
    // Blue, green, red and a spare byte that the passes keep: the module's
    // pixels, and the library's four-channel layouts (alpha in the spare).
    fourBytes,
    // Three colour bytes and nothing else: an RGB image where it lies.
    threeBytes,
};

constexpr uint32_t bytesPerPixel(PixelFormat format) {
    return format == PixelFormat::threeBytes ? 3u : 4u;
}
