// kelvorin:morvane against the library's result, byte for byte.
//
//   kelvorin_gegl_check inputs DIR
//       writes the tests' inputs, DIR/in-NAME.png (rgb, rgba, gray, graya)
//   kelvorin_gegl_check compare IN OUT LIGHT DARK METHOD [--crop R | --rect R | --masked R |
//                               --blended R/S]
//       whether OUT (8 or 16 bits a channel) is IN as kelvorin_filter gives
//       it: over the whole image; over the crop R of it (R = X,Y,W,H; OUT is
//       the crop's size); within the rectangle R (a merged filter's
//       selection bounds); over the whole image but only inside R, the
//       input outside (a non-destructive filter masked by a selection); or
//       within R blended with IN (a feathered selection of bounds R): every
//       value between IN's and the filtered one, the filtered one inside S,
//       and some strictly between
//   kelvorin_gegl_check find-shown SHOT IN LIGHT DARK METHOD
//       whether the screenshot SHOT shows, one pixel to one, the RGB image
//       IN as kelvorin_filter gives it, and nowhere IN unfiltered (GIMP's
//       canvas with the filter's preview on it)
//   kelvorin_gegl_check render
//       in this process, through GEGL (the operation found in
//       $XDG_DATA_HOME/gegl-0.4/plug-ins): the registration, then each
//       layout and setting rendered area by area, in a shuffled order and
//       with GEGL's tile size, chunk size and thread count varied, against
//       the library's whole run
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gegl.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_write.h>

#include "library/kelvorin.h"
#include "tests/support/FrontPixels.h"

namespace {

struct Input {
    const char* name;
    int width;
    int height;
    int channels;  // 1 gray, 2 gray with alpha, 3 RGB, 4 RGBA
};

const Input kInputs[] = {
    {"rgb", 67, 43, 3},
    {"rgba", 45, 38, 4},
    {"gray", 50, 41, 1},
    {"graya", 39, 33, 2},
    // Larger than the pieces the operation computes an area in.
    {"large", 700, 530, 3},
};

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

// An 8-bit PNG as it is, or a 16-bit one whose every value is an 8-bit
// value widened (v x 257), as GEGL's png-save writes 8-bit pixels.
bool loadPng(const std::string& path, Image& image, std::string& error) {
    int w = 0;
    int h = 0;
    int c = 0;
    if (stbi_is_16_bit(path.c_str()) != 0) {
        stbi_us* data = stbi_load_16(path.c_str(), &w, &h, &c, 0);
        if (data == nullptr) {
            error = "cannot read " + path;
            return false;
        }
        image.pixels.resize(static_cast<size_t>(w) * h * c);
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            if (data[i] % 257 != 0) {
                error = path + " holds 16-bit values that are no 8-bit ones";
                stbi_image_free(data);
                return false;
            }
            image.pixels[i] = static_cast<uint8_t>(data[i] / 257);
        }
        stbi_image_free(data);
    } else {
        stbi_uc* data = stbi_load(path.c_str(), &w, &h, &c, 0);
        if (data == nullptr) {
            error = "cannot read " + path;
            return false;
        }
        image.pixels.assign(data, data + static_cast<size_t>(w) * h * c);
        stbi_image_free(data);
    }
    image.width = w;
    image.height = h;
    image.channels = c;
    return true;
}

// The library's run over the image within rect (null: all of it), in place.
kelvorin_status filterImage(Image& image, const kelvorin_rect* rect, int light, int dark,
                            int method) {
    return frontpixels::filter(image.pixels, image.width, image.height, image.channels, rect, light,
                               dark, method);
}

Image cropOf(const Image& image, const kelvorin_rect& r) {
    Image crop;
    crop.width = static_cast<int>(r.width);
    crop.height = static_cast<int>(r.height);
    crop.channels = image.channels;
    const size_t row = static_cast<size_t>(r.width) * image.channels;
    for (uint32_t y = 0; y < r.height; ++y) {
        const uint8_t* from = image.pixels.data() +
                              ((static_cast<size_t>(r.y) + y) * image.width + r.x) * image.channels;
        crop.pixels.insert(crop.pixels.end(), from, from + row);
    }
    return crop;
}

// Where `got` first differs from `want`, or empty.
std::string firstDifference(const Image& got, const Image& want) {
    if (got.width != want.width || got.height != want.height || got.channels != want.channels) {
        std::ostringstream what;
        what << "the result is " << got.width << " x " << got.height << " x " << got.channels
             << " for " << want.width << " x " << want.height << " x " << want.channels;
        return what.str();
    }
    for (size_t i = 0; i < want.pixels.size(); ++i) {
        if (got.pixels[i] != want.pixels[i]) {
            const size_t pixel = i / static_cast<size_t>(want.channels);
            std::ostringstream where;
            where << "pixel (" << pixel % static_cast<size_t>(want.width) << ", "
                  << pixel / static_cast<size_t>(want.width) << ") channel "
                  << i % static_cast<size_t>(want.channels) << ": " << int(got.pixels[i]) << " for "
                  << int(want.pixels[i]);
            return where.str();
        }
    }
    return "";
}

bool parseRect(const char* text, kelvorin_rect& r) {
    return std::sscanf(text, "%u,%u,%u,%u", &r.x, &r.y, &r.width, &r.height) == 4;
}

int writeInputs(const std::string& dir) {
    for (const Input& input : kInputs) {
        const std::vector<uint8_t> pixels =
            frontpixels::noise(input.width, input.height, input.channels);
        const std::string path = dir + "/in-" + input.name + ".png";
        if (stbi_write_png(path.c_str(), input.width, input.height, input.channels, pixels.data(),
                           input.width * input.channels) == 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// For a result blended through a feathered selection: empty when every
// value lies between the input's and the filtered one, the filtered one
// inside `full`, and some lie strictly between; else the first pixel that
// does not, or that none is blended.
std::string blendProblem(const Image& got, const Image& input, const Image& filtered,
                         const kelvorin_rect& full) {
    if (got.width != input.width || got.height != input.height || got.channels != input.channels) {
        return "the result does not have the input's size and channels";
    }
    bool between = false;
    for (size_t i = 0; i < got.pixels.size(); ++i) {
        const size_t pixel = i / size_t(got.channels);
        const uint32_t x = uint32_t(pixel % size_t(got.width));
        const uint32_t y = uint32_t(pixel / size_t(got.width));
        const bool inside =
            x >= full.x && x < full.x + full.width && y >= full.y && y < full.y + full.height;
        const int low = std::min(input.pixels[i], filtered.pixels[i]);
        const int high = std::max(input.pixels[i], filtered.pixels[i]);
        const int value = got.pixels[i];
        if (value < low || value > high || (inside && value != filtered.pixels[i])) {
            std::ostringstream where;
            where << "pixel (" << x << ", " << y << ") channel " << i % size_t(got.channels) << ": "
                  << value << " for " << int(filtered.pixels[i]) << " (input "
                  << int(input.pixels[i]) << ")";
            return where.str();
        }
        between = between || (value > low && value < high);
    }
    return between ? "" : "no value blended between the input's and the filter's";
}

int compare(int argc, char** argv) {
    const std::string in = argv[2];
    const std::string out = argv[3];
    const int light = std::atoi(argv[4]);
    const int dark = std::atoi(argv[5]);
    const int method = std::atoi(argv[6]);
    const std::string mode = argc == 9 ? argv[7] : "";
    kelvorin_rect r{};
    kelvorin_rect full{};
    const bool blended = mode == "--blended";
    const bool rects = argc == 9 && (blended ? std::sscanf(argv[8], "%u,%u,%u,%u/%u,%u,%u,%u", &r.x,
                                                           &r.y, &r.width, &r.height, &full.x,
                                                           &full.y, &full.width, &full.height) == 8
                                             : parseRect(argv[8], r));
    if ((argc != 7 && argc != 9) ||
        (argc == 9 &&
         ((mode != "--crop" && mode != "--rect" && mode != "--masked" && !blended) || !rects))) {
        std::fprintf(stderr, "compare: bad arguments\n");
        return 2;
    }
    Image input;
    Image got;
    std::string problem;
    if (!loadPng(in, input, problem) || !loadPng(out, got, problem)) {
        std::printf("%s\n", problem.c_str());
        return 1;
    }
    Image want = mode == "--crop" ? cropOf(input, r) : input;
    const kelvorin_status status =
        filterImage(want, mode == "--rect" || blended ? &r : nullptr, light, dark, method);
    if (status != KELVORIN_OK) {
        std::printf("the library: %s\n", kelvorin_status_message(status));
        return 1;
    }
    if (mode == "--masked") {
        // Inside the mask the filtered pixels, outside it the input's.
        for (int y = 0; y < want.height; ++y) {
            for (int x = 0; x < want.width; ++x) {
                const bool inside = uint32_t(x) >= r.x && uint32_t(x) < r.x + r.width &&
                                    uint32_t(y) >= r.y && uint32_t(y) < r.y + r.height;
                if (!inside) {
                    const size_t at = (static_cast<size_t>(y) * want.width + x) * want.channels;
                    std::memcpy(&want.pixels[at], &input.pixels[at], size_t(want.channels));
                }
            }
        }
    }
    problem = blended ? blendProblem(got, input, want, full) : firstDifference(got, want);
    // The input itself must differ from the result, or the case shows nothing.
    if (problem.empty() && mode != "--crop" && firstDifference(got, input).empty()) {
        problem = "the result is the input unchanged";
    }
    std::printf("%s\n", problem.empty() ? "ok" : problem.c_str());
    return problem.empty() ? 0 : 1;
}

// Where the RGB image `image` lies one pixel to one in the RGB screenshot
// `shot`: whether it is found anywhere.
bool shownIn(const Image& shot, const Image& image) {
    return frontpixels::shownIn(shot.pixels.data(), shot.width, shot.height, image.pixels.data(),
                                image.width, image.height);
}

int findShown(char** argv) {
    Image shot;
    Image input;
    std::string problem;
    if (!loadPng(argv[2], shot, problem) || !loadPng(argv[3], input, problem)) {
        std::printf("%s\n", problem.c_str());
        return 1;
    }
    if (shot.channels != 3 || input.channels != 3) {
        std::printf("the screenshot and the input must be RGB\n");
        return 1;
    }
    Image filtered = input;
    filterImage(filtered, nullptr, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    const bool found = shownIn(shot, filtered);
    const bool original = shownIn(shot, input);
    std::printf("%s%s\n", found ? "filtered shown" : "filtered not shown",
                original ? ", unfiltered shown" : "");
    return found && !original ? 0 : 1;
}

// The registration GEGL holds: the keys, and the three properties with
// their ranges, defaults and (for the method) values, nicks and words.
std::string registrationProblem() {
    const char* op = "kelvorin:morvane";
    if (!gegl_has_operation(op)) {
        return "GEGL has no operation kelvorin:morvane";
    }
    const struct {
        const char* key;
        const char* value;
    } keys[] = {{"title", "Morvane"},
                {"gimp:menu-path", "<Image>/Filters/Brindlex"},
                {"gimp:menu-label", "Morvane..."}};
    for (const auto& k : keys) {
        const char* value = gegl_operation_get_key(op, k.key);
        if (value == nullptr || std::strcmp(value, k.value) != 0) {
            return std::string("key ") + k.key + " is " + (value ? value : "not set");
        }
    }
    if (gegl_operation_get_key(op, "description") == nullptr) {
        return "no description";
    }
    guint count = 0;
    auto** properties = gegl_operation_list_properties(op, &count);
    std::string names;
    for (guint i = 0; i < count; ++i) {
        names += std::string(names.empty() ? "" : " ") + g_param_spec_get_name(properties[i]);
    }
    g_free(properties);
    if (names != "light dark method") {
        return "the properties are " + names;
    }
    for (const char* name : {"light", "dark"}) {
        auto* property = gegl_operation_find_property(op, name);
        const auto* range = G_IS_PARAM_SPEC_INT(property) ? G_PARAM_SPEC_INT(property) : nullptr;
        if (range == nullptr || range->minimum != 0 || range->maximum != 32 ||
            range->default_value != 8) {
            return std::string(name) + " is not an int of 0 to 32, default 8";
        }
    }
    auto* method = gegl_operation_find_property(op, "method");
    if (!G_IS_PARAM_SPEC_ENUM(method)) {
        return "method is no enum";
    }
    GEnumClass* values = G_PARAM_SPEC_ENUM(method)->enum_class;
    GEnumValue* one = g_enum_get_value_by_nick(values, "1");
    GEnumValue* two = g_enum_get_value_by_nick(values, "2");
    if (values->n_values != 2 || one == nullptr || one->value != 1 || two == nullptr ||
        two->value != 2 || G_PARAM_SPEC_ENUM(method)->default_value != 1 ||
        std::strstr(one->value_name, "all eight") == nullptr ||
        std::strstr(two->value_name, "one in four") == nullptr) {
        return "method is not 1 (all eight neighbours, default) or 2 (one in four)";
    }
    return "";
}

struct Layout {
    const char* name;
    const char* format;
    int channels;
};

const Layout kLayouts[] = {
    {"rgba", "R'G'B'A u8", 4},
    {"rgb", "R'G'B' u8", 3},
    {"gray", "Y' u8", 1},
    {"graya", "Y'A u8", 2},
};

struct Setting {
    int light;
    int dark;
    int method;
};

const Setting kSettings[] = {{8, 8, 1}, {12, 12, 2}, {0, 5, 2}, {32, 3, 1}};

// GEGL's configuration for a render: threads, tile size, chunk size.
struct Config {
    int threads;
    int tileWidth;
    int tileHeight;
    int chunkSize;
};

const Config kConfigs[] = {{1, 128, 64, 1 << 18}, {4, 16, 16, 512}, {3, 37, 11, 2000}};

// Splits the extent into pieces at random columns and rows, in a random
// order: the areas a render asks GEGL for.
std::vector<GeglRectangle> shuffledAreas(const GeglRectangle& extent, std::mt19937& random) {
    std::vector<int> xs{extent.x, extent.x + extent.width};
    std::vector<int> ys{extent.y, extent.y + extent.height};
    for (int i = 0; i < 3; ++i) {
        xs.push_back(extent.x + int(random() % uint32_t(extent.width)));
        ys.push_back(extent.y + int(random() % uint32_t(extent.height)));
    }
    for (std::vector<int>* cuts : {&xs, &ys}) {
        std::sort(cuts->begin(), cuts->end());
        cuts->erase(std::unique(cuts->begin(), cuts->end()), cuts->end());
    }
    std::vector<GeglRectangle> areas;
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            areas.push_back(GeglRectangle{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]});
        }
    }
    std::shuffle(areas.begin(), areas.end(), random);
    return areas;
}

// One layout, setting and configuration: the image at `extent`, rendered
// area by area. Empty when every byte is the library's.
std::string renderProblem(const Layout& layout, const Setting& s, const Config& config,
                          const GeglRectangle& extent, std::mt19937& random) {
    g_object_set(gegl_config(), "threads", config.threads, "tile-width", config.tileWidth,
                 "tile-height", config.tileHeight, "chunk-size", config.chunkSize, nullptr);
    Image image;
    image.width = extent.width;
    image.height = extent.height;
    image.channels = layout.channels;
    image.pixels = frontpixels::noise(extent.width, extent.height, layout.channels);
    const Babl* format = babl_format(layout.format);
    GeglBuffer* buffer = gegl_buffer_new(&extent, format);
    gegl_buffer_set(buffer, &extent, 0, format, image.pixels.data(), GEGL_AUTO_ROWSTRIDE);

    GeglNode* graph = gegl_node_new();
    GeglNode* source =
        gegl_node_new_child(graph, "operation", "gegl:buffer-source", "buffer", buffer, nullptr);
    GeglNode* op = gegl_node_new_child(graph, "operation", "kelvorin:morvane", "light", s.light,
                                       "dark", s.dark, "method", s.method, nullptr);
    gegl_node_link(source, op);
    const GeglRectangle box = gegl_node_get_bounding_box(op);

    Image got = image;
    for (const GeglRectangle& area : shuffledAreas(extent, random)) {
        const size_t stride = size_t(extent.width) * layout.channels;
        uint8_t* at = got.pixels.data() + size_t(area.y - extent.y) * stride +
                      size_t(area.x - extent.x) * layout.channels;
        gegl_node_blit(op, 1.0, &area, format, at, int(stride), GEGL_BLIT_DEFAULT);
    }
    g_object_unref(graph);
    g_object_unref(buffer);

    if (!gegl_rectangle_equal(&box, &extent)) {
        return "the bounding box is not the input's extent";
    }
    Image want = image;
    filterImage(want, nullptr, s.light, s.dark, s.method);
    return firstDifference(got, want);
}

// An infinite plane has no filter area: it passes through.
std::string infinitePlaneProblem() {
    GeglNode* graph = gegl_node_new();
    GeglColor* color = gegl_color_new("rgb(0.2, 0.5, 0.8)");
    GeglNode* source =
        gegl_node_new_child(graph, "operation", "gegl:color", "value", color, nullptr);
    GeglNode* op = gegl_node_new_child(graph, "operation", "kelvorin:morvane", nullptr);
    gegl_node_link(source, op);
    const GeglRectangle area{100, -50, 20, 10};
    std::vector<uint8_t> through(size_t(area.width) * area.height * 4);
    std::vector<uint8_t> plain(through.size());
    gegl_node_blit(op, 1.0, &area, babl_format("R'G'B'A u8"), through.data(), GEGL_AUTO_ROWSTRIDE,
                   GEGL_BLIT_DEFAULT);
    gegl_node_blit(source, 1.0, &area, babl_format("R'G'B'A u8"), plain.data(), GEGL_AUTO_ROWSTRIDE,
                   GEGL_BLIT_DEFAULT);
    g_object_unref(color);
    g_object_unref(graph);
    return through == plain ? "" : "an infinite plane does not pass through";
}

int render() {
    gegl_init(nullptr, nullptr);
    int failures = 0;
    const auto report = [&failures](const std::string& what, const std::string& problem) {
        std::printf("%-40s %s\n", what.c_str(), problem.empty() ? "ok" : problem.c_str());
        failures += problem.empty() ? 0 : 1;
    };
    const std::string registration = registrationProblem();
    report("registration", registration);
    if (registration.empty()) {
        std::mt19937 random(20270102u);
        // Extents that do not start at 0,0; the larger one holds areas
        // larger than the operation's pieces.
        const GeglRectangle small{-9, 14, 71, 46};
        const GeglRectangle large{37, -5, 611, 389};
        for (const Layout& layout : kLayouts) {
            for (const Setting& s : kSettings) {
                for (const Config& c : kConfigs) {
                    std::ostringstream what;
                    what << layout.name << " " << s.light << "/" << s.dark << "/" << s.method
                         << ", " << c.threads << " threads, tiles " << c.tileWidth << "x"
                         << c.tileHeight << ", chunks " << c.chunkSize;
                    report(what.str(), renderProblem(layout, s, c, small, random));
                }
            }
            const Setting& s = kSettings[1];
            const Config& c = kConfigs[0];
            report(std::string(layout.name) + " 611x389, 12/12/2",
                   renderProblem(layout, s, c, large, random));
        }
        // Images with no pixel inside their outermost rows and columns, and
        // one with a single such pixel: they pass through, or nearly.
        for (const GeglRectangle& tiny : {GeglRectangle{5, 7, 1, 1}, GeglRectangle{0, 0, 2, 3},
                                          GeglRectangle{-3, 4, 1, 40}, GeglRectangle{2, 2, 3, 3}}) {
            std::ostringstream what;
            what << "rgba " << tiny.width << "x" << tiny.height << ", 12/12/2";
            report(what.str(), renderProblem(kLayouts[0], kSettings[1], kConfigs[1], tiny, random));
        }
        report("infinite plane", infinitePlaneProblem());
    }
    gegl_exit();
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "inputs" && argc == 3) {
        return writeInputs(argv[2]);
    }
    if (command == "compare" && argc >= 7) {
        return compare(argc, argv);
    }
    if (command == "find-shown" && argc == 7) {
        return findShown(argv);
    }
    if (command == "render" && argc == 2) {
        return render();
    }
    std::fprintf(stderr,
                 "usage: kelvorin_gegl_check inputs DIR\n"
                 "       kelvorin_gegl_check compare IN OUT LIGHT DARK METHOD "
                 "[--crop|--rect|--masked X,Y,W,H | --blended X,Y,W,H/X,Y,W,H]\n"
                 "       kelvorin_gegl_check find-shown SHOT IN LIGHT DARK METHOD\n"
                 "       kelvorin_gegl_check render\n");
    return 2;
}
