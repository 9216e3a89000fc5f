/*
 * Converts between PNG pixels, stored as R, G, B triples, and documents that hold one array per
 * plane. Pixel i of plane p sits at byte i * 3 + p of the packed data, so pixel 2's green is byte
 * 7. The stb macros before the includes put the libraries' code into this source, so no other
 * source may define them too.
 */
#include "tools/testhost/PngIo.h"

#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_write.h>

bool readPng(const std::string& path, int planeCount, hostsim::Document& document,
             std::string& error) {
    int width = 0, height = 0, channels = 0;
    // Asking for 3 channels makes stb expand a grey image to RGB and drop alpha.
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (data == nullptr) {
        error = "cannot read " + path + ": " + stbi_failure_reason();
        return false;
    }
    document = hostsim::Document(width, height, planeCount < 3 ? 3 : planeCount);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        for (int p = 0; p < 3; ++p) {
            document.planes[p][i] = data[i * 3 + p];
        }
    }
    for (size_t p = 3; p < document.planes.size(); ++p) {
        document.planes[p].assign(document.planes[p].size(), 255);
    }
    stbi_image_free(data);
    return true;
}

bool writePng(const std::string& path, const hostsim::Document& document, std::string& error) {
    const size_t count = size_t(document.width) * document.height;
    std::vector<unsigned char> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        for (int p = 0; p < 3; ++p) {
            rgb[i * 3 + p] = document.planes[p][i];
        }
    }
    // The last argument is the bytes from one row to the next; the rows here have no padding.
    if (!stbi_write_png(path.c_str(), document.width, document.height, 3, rgb.data(),
                        document.width * 3)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
