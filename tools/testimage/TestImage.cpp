// Writes a test document as a PNG: smooth gradients with a fixed pseudo-random
// texture, so that the light and dark passes change most pixels and every
// position of the preview looks different.
//
//   testimage WxH output.png
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/hostsim/HostSimulator.h"
#include "tools/testhost/PngIo.h"

int main(int argc, char** argv) {
    int width = 0, height = 0;
    if (argc != 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 ||
        height <= 0) {
        std::fprintf(stderr, "usage: testimage WxH output.png\n");
        return 2;
    }
    hostsim::Document image(width, height, 3);
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 27);  // 0 to 31
            image.at(0, x, y) = uint8_t((x / 7 + y / 3 + noise) & 0xFF);
            image.at(1, x, y) = uint8_t((x * 255 / width + (noise >> 1)) & 0xFF);
            image.at(2, x, y) = uint8_t((y * 255 / height + ((x >> 6) & 1) * 60 + noise) & 0xFF);
        }
    }
    std::string error;
    if (!writePng(argv[2], image, error)) {
        std::fprintf(stderr, "testimage: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
