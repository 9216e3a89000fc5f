/*
 * Builds test images in memory, writes them through libvips, reads files back and runs the library
 * on the same pixels, so that a test can compare the two results. Pixels is the common currency:
 * the generator and the loader return it, the savers and libraryResult take it. startVips has to
 * run before the functions that use libvips. decodeWatched wraps loadImage with a log handler that
 * collects warnings in a list shared under a mutex. Failures come back as false, an empty string
 * or an empty Pixels, not as exceptions of this code's own.
 */
#include "tests/command/TestImages.h"

#include <vips/vips.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>

#include "command/HarmlessWarnings.h"

namespace {

struct Unref {
    void operator()(VipsImage* image) const {
        if (image != nullptr) {
            g_object_unref(image);
        }
    }
};
using ImageRef = std::unique_ptr<VipsImage, Unref>;

// Copies the bytes, so the image does not depend on p afterwards. The second image exists to carry
// the interpretation: with B_W a second band counts as alpha, with sRGB a fourth.
ImageRef fromPixels(const Pixels& p) {
    VipsImage* memory = vips_image_new_from_memory_copy(
        p.bytes.data(), p.bytes.size(), int(p.width), int(p.height), p.bands, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    vips_copy(memory, &out, "interpretation",
              p.bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB, nullptr);
    // The copy holds its own reference to its input, so this drops only ours.
    g_object_unref(memory);
    return ImageRef(out);
}

std::string blobOf(const std::string& path, const char* name) {
    ImageRef image(vips_image_new_from_file(path.c_str(), nullptr));
    const void* data = nullptr;
    size_t length = 0;
    // Asking for the type first keeps a field that is merely absent from leaving a message in
    // libvips' error buffer.
    if (!image || !vips_image_get_typeof(image.get(), name) ||
        vips_image_get_blob(image.get(), name, &data, &length) != 0) {
        return "";
    }
    // The blob belongs to the image, so it is copied before image is released; the explicit length
    // keeps zero bytes inside it.
    return std::string(static_cast<const char*>(data), length);
}

}  // namespace

void startVips() {
    // A function-local static, so repeated calls initialise libvips once.
    static const bool started = VIPS_INIT("morvane-tests") == 0;
    (void)started;
    // Files are written again under one name: never a cached load.
    vips_cache_set_max(0);
}

// The same arguments give the same bytes. Colours lie in 90 to 169. Alpha follows the pixel index:
// with 4 bands, byte 7 is the alpha of pixel 1 and gets 2; pixel 250 starts again at 1. Alpha
// draws nothing from rng, so 3 and 4 bands with one seed have equal colours.
Pixels noiseImage(uint32_t width, uint32_t height, int bands, uint32_t seed) {
    Pixels p{width, height, bands, std::vector<uint8_t>(size_t(width) * height * bands)};
    std::mt19937 rng(seed);
    for (size_t i = 0; i < p.bytes.size(); ++i) {
        const bool alpha = (bands == 2 || bands == 4) && i % size_t(bands) == size_t(bands) - 1;
        // No alpha of 0: WebP's encoder may change the colour under it.
        p.bytes[i] = alpha ? static_cast<uint8_t>(i / size_t(bands) % 250 + 1)
                           : static_cast<uint8_t>(rng() % 80 + 90);
    }
    return p;
}

bool saveImage(const Pixels& pixels, const std::string& path, const Metadata& metadata) {
    ImageRef image = fromPixels(pixels);
    if (metadata.icc) {
        VipsImage* tagged = nullptr;
        if (vips_icc_transform(image.get(), &tagged, "srgb", "input_profile", "srgb", nullptr) !=
            0) {
            return false;
        }
        // The transform gives the same pixels for the same profile; keep
        // ours exactly, with its profile.
        const void* data = nullptr;
        size_t length = 0;
        // data points into tagged, so the profile must be copied to image before tagged is
        // released.
        vips_image_get_blob(tagged, VIPS_META_ICC_NAME, &data, &length);
        vips_image_set_blob_copy(image.get(), VIPS_META_ICC_NAME, data, length);
        g_object_unref(tagged);
    }
    if (!metadata.xmp.empty()) {
        vips_image_set_blob_copy(image.get(), VIPS_META_XMP_NAME, metadata.xmp.data(),
                                 metadata.xmp.size());
    }
    if (!metadata.artist.empty()) {
        vips_image_set_string(image.get(), "exif-ifd0-Artist", metadata.artist.c_str());
    }
    // The suffix of path picks the file format.
    return vips_image_write_to_file(image.get(), path.c_str(), nullptr) == 0;
}

bool saveSixteenBitImage(uint32_t width, uint32_t height, const std::string& path) {
    // 40000 does not fit in 8 bits, so the samples really need the 16-bit format. The size below
    // is in bytes, hence the factor 2.
    std::vector<uint16_t> values(size_t(width) * height * 3, 40000);
    VipsImage* memory = vips_image_new_from_memory_copy(
        values.data(), values.size() * 2, int(width), int(height), 3, VIPS_FORMAT_USHORT);
    VipsImage* out = nullptr;
    vips_copy(memory, &out, "interpretation", VIPS_INTERPRETATION_RGB16, nullptr);
    g_object_unref(memory);
    const bool saved = vips_image_write_to_file(out, path.c_str(), nullptr) == 0;
    g_object_unref(out);
    return saved;
}

bool saveMultiPageTiff(const Pixels& pixels, int pages, const std::string& path) {
    ImageRef page = fromPixels(pixels);
    // The same image stands for each page; the array only borrows the pointer that page owns.
    std::vector<VipsImage*> all(size_t(pages), page.get());
    VipsImage* joined = nullptr;
    if (vips_arrayjoin(all.data(), &joined, pages, "across", 1, nullptr) != 0) {
        return false;
    }
    ImageRef pile(joined);
    // One column of 3 pages of 20 rows is a single image of 60 rows; the page height of 20 tells
    // the TIFF saver where to split it.
    vips_image_set_int(pile.get(), VIPS_META_PAGE_HEIGHT, int(pixels.height));
    return vips_image_write_to_file(pile.get(), path.c_str(), nullptr) == 0;
}

// A file that cannot be opened gives "", just like an empty one; cutFile treats both as failure.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}

// The size is rounded down: 0.5 of 1001 bytes keeps 500. The source is read whole before the
// target is opened, so both may be the same path.
bool cutFile(const std::string& from, const std::string& to, double fraction) {
    const std::string bytes = fileBytes(from);
    return !bytes.empty() &&
           writeBytes(to, bytes.substr(0, size_t(double(bytes.size()) * fraction)));
}

Pixels loadImage(const std::string& path) {
    ImageRef image(vips_image_new_from_file(path.c_str(), nullptr));
    Pixels p;
    if (!image) {
        return p;
    }
    size_t size = 0;
    // libvips decodes lazily, so damage in the pixel data may show only here, after the file has
    // opened without trouble. The buffer is ours to free.
    void* data = vips_image_write_to_memory(image.get(), &size);
    if (data == nullptr) {
        return p;
    }
    p.width = uint32_t(image->Xsize);
    p.height = uint32_t(image->Ysize);
    // With -1 the bytes are still filled, but hold samples of another format and must not be read
    // as 8-bit.
    p.bands = image->BandFmt == VIPS_FORMAT_UCHAR ? image->Bands : -1;
    p.bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    g_free(data);
    return p;
}

namespace {

// libvips' warnings of damage while a WatchedDecoding is made (from any of
// its threads).
std::mutex watchedLock;
std::vector<std::string> watchedWarnings;

void watchWarning(const gchar* /*domain*/, GLogLevelFlags /*level*/, const gchar* text,
                  gpointer /*data*/) {
    const std::string line = text != nullptr ? text : "";
    if (harmlessWarning(line)) {
        return;
    }
    // Taken only for the list, since libvips may log from a worker thread.
    const std::lock_guard<std::mutex> guard(watchedLock);
    watchedWarnings.push_back(line);
}

}  // namespace

// Make one call at a time: the warning list, the log handler and the concurrency setting belong to
// the whole process.
WatchedDecoding decodeWatched(const std::string& path) {
    watchedWarnings.clear();
    // Otherwise the message of an earlier failure would be reported as this file's trouble.
    vips_error_clear();
    const guint handler = g_log_set_handler(
        "VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
        watchWarning, nullptr);
    // One thread: libvips 8.14 may abort when a piece fails on one of
    // several (an assertion in its thread pool).
    const int threads = vips_concurrency_get();
    vips_concurrency_set(1);
    WatchedDecoding decoding;
    decoding.pixels = loadImage(path);  // the decoder closes before it returns
    vips_concurrency_set(threads);
    g_log_remove_handler("VIPS", handler);
    // Copied first, because the buffer is libvips' own and the next line empties it.
    const std::string errors = vips_error_buffer();
    vips_error_clear();
    const std::lock_guard<std::mutex> guard(watchedLock);
    // A warning goes before an error, and of several error lines only the first is kept.
    decoding.trouble = !watchedWarnings.empty() ? watchedWarnings.front()
                       : !errors.empty()        ? errors.substr(0, errors.find('\n'))
                                                : "";
    return decoding;
}

std::string loaderOf(const std::string& path) {
    const char* loader = vips_foreign_find_load(path.c_str());
    // A file without a loader leaves an error message, which must not reach later checks.
    vips_error_clear();
    if (loader == nullptr) {
        return "";
    }
    std::string name = loader;
    // "VipsForeignLoadPngFile" and the like: the nickname is what people know.
    const VipsObjectClass* type = VIPS_OBJECT_CLASS(g_type_class_peek(g_type_from_name(loader)));
    return type != nullptr ? type->nickname : name;
}

std::string iccOf(const std::string& path) {
    return blobOf(path, VIPS_META_ICC_NAME);
}

std::string xmpOf(const std::string& path) {
    return blobOf(path, VIPS_META_XMP_NAME);
}

// libvips adds the tag's type and size after the text, so the result is longer than the
// Metadata::artist that was saved.
std::string exifArtistOf(const std::string& path) {
    ImageRef image(vips_image_new_from_file(path.c_str(), nullptr));
    const char* text = nullptr;
    if (!image || !vips_image_get_typeof(image.get(), "exif-ifd0-Artist") ||
        vips_image_get_string(image.get(), "exif-ifd0-Artist", &text) != 0) {
        return "";
    }
    return text;
}

// The filter works in place on a copy, so pixels stays intact. bands has to be 1 to 4: rule out
// the 0 or -1 of loadImage before calling. A refused call gives an empty Pixels.
Pixels libraryResult(const Pixels& pixels, const kelvorin_settings& settings,
                     const kelvorin_rect* rect) {
    Pixels result = pixels;
    kelvorin_settings s = settings;
    if (pixels.bands == 2) {
        // Gray and alpha: the gray alone through the gray layout.
        std::vector<uint8_t> gray(size_t(pixels.width) * pixels.height);
        for (size_t i = 0; i < gray.size(); ++i) {
            gray[i] = pixels.bytes[2 * i];
        }
        const kelvorin_image image{gray.data(), pixels.width, pixels.height, pixels.width,
                                   KELVORIN_GRAY};
        if (kelvorin_filter(&image, rect, &s) != KELVORIN_OK) {
            return Pixels{};
        }
        // Only even bytes are replaced, so the alpha in the odd ones stays as copied.
        for (size_t i = 0; i < gray.size(); ++i) {
            result.bytes[2 * i] = gray[i];
        }
        return result;
    }
    const kelvorin_layout layout = pixels.bands == 1   ? KELVORIN_GRAY
                                   : pixels.bands == 3 ? KELVORIN_RGB
                                                       : KELVORIN_RGBA;
    // Rows have no gaps, so an RGB row of 10 pixels is 30 bytes long.
    const kelvorin_image image{result.bytes.data(), pixels.width, pixels.height,
                               size_t(pixels.width) * unsigned(pixels.bands), layout};
    if (kelvorin_filter(&image, rect, &s) != KELVORIN_OK) {
        return Pixels{};
    }
    return result;
}
