// The non-interactive runs of morvane-gimp in a real GIMP, against the
// library's result byte for byte.
//
//   morvane_gimp_check prepare DIR   writes the input images and the
//                                    Script-Fu batch DIR/cases.scm
//   morvane_gimp_check verify DIR    compares what GIMP wrote with the
//                                    library's result for each case
//
// Between the two, GIMP runs DIR/cases.scm (tests/gimp/batch-test.sh): for
// each case it loads the input, sets up the selection or precision, calls
// plug-in-morvane with RUN-NONINTERACTIVE, records the call's outcome in
// DIR/outcomes.txt and exports the image as DIR/out-NAME.png.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_write.h>

#include "library/kelvorin.h"

namespace {

// The name is used twice over by prepare: in the file name in-NAME.png and in the Scheme variable
// in-NAME. Pixels are not stored here, since makePixels derives them from the size and channel
// count whenever they are needed.
struct Input {
    const char* name;
    int width;
    int height;
    int channels;  // 1 gray, 2 gray with alpha, 3 RGB, 4 RGBA
};

// There is one input for each channel count from 1 to 4, so the filtered cases reach every layout
// branch in expectedPixels.
const Input kInputs[] = {
    {"rgb", 67, 43, 3},
    {"rgba", 45, 38, 4},
    {"gray", 50, 41, 1},
    {"graya", 39, 33, 2},
};

// The exported image is compared for all three values, not just for Filtered. For the two
// refusals, expectedPixels returns the untouched input, which is how "image unchanged" is proved.
enum class Expect {
    Filtered,      // the library's result
    CallingError,  // refused as a calling error, image unchanged
    Refused,       // refused with the message on conversion, image unchanged
};

// The name is the key that joins a case to its line in outcomes.txt and to its out-NAME.png. It
// must be unique, and it must hold no space because verify cuts the line at the first one.
struct Case {
    const char* name;
    const char* input;
    int light;
    int dark;
    int method;
    kelvorin_rect selection;  // width 0: no selection
    bool sixteenBits;         // converted to 16 bits a channel before the call
    Expect expect;
};

// Method 2 runs twice in one GIMP session: each run starts from the same
// state, so both give the library's result from the initial state.
const Case kCases[] = {
    {"rgb-method1", "rgb", 8, 8, 1, {}, false, Expect::Filtered},
    {"rgb-method2", "rgb", 12, 12, 2, {}, false, Expect::Filtered},
    {"rgb-method2-again", "rgb", 12, 12, 2, {}, false, Expect::Filtered},
    {"rgb-selection", "rgb", 5, 3, 1, {9, 6, 30, 21}, false, Expect::Filtered},
    {"rgba-method2", "rgba", 8, 8, 2, {}, false, Expect::Filtered},
    {"gray-method1", "gray", 8, 8, 1, {}, false, Expect::Filtered},
    {"graya-method2", "graya", 6, 10, 2, {}, false, Expect::Filtered},
    {"rgb-light-33", "rgb", 33, 8, 1, {}, false, Expect::CallingError},
    {"rgb-dark-minus-1", "rgb", 8, -1, 1, {}, false, Expect::CallingError},
    {"rgb-method-0", "rgb", 8, 8, 0, {}, false, Expect::CallingError},
    {"rgb-method-3", "rgb", 8, 8, 3, {}, false, Expect::CallingError},
    {"rgb-16-bit", "rgb", 8, 8, 1, {}, true, Expect::Refused},
};

// An unknown name falls back to the first input, so a case must spell its input exactly as kInputs
// does.
const Input& inputNamed(const std::string& name) {
    for (const Input& input : kInputs) {
        if (name == input.name) {
            return input;
        }
    }
    return kInputs[0];
}

// Noise over a few smooth shapes, every channel its own: each iteration
// changes many pixels, and alpha (where there is one) takes every value.
std::vector<uint8_t> makePixels(const Input& input) {
    // The seed is fixed, so verify rebuilds exactly the pixels that prepare wrote, without reading
    // the input files. It must not be zero, because the shifts and xors below would then yield
    // zero forever. Adding the channel count gives each input its own noise.
    uint32_t state = 2463534242u + static_cast<uint32_t>(input.channels);
    std::vector<uint8_t> pixels(static_cast<size_t>(input.width) * input.height * input.channels);
    size_t i = 0;
    for (int y = 0; y < input.height; ++y) {
        for (int x = 0; x < input.width; ++x) {
            for (int c = 0; c < input.channels; ++c) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // The shape is 0, 90 or 180 and the noise adds 0 to 59. At x 7, y 5, channel 0
                // gives (1 + 1 + 0) % 3 = 2, so a value from 180 to 239, while channel 1 there
                // gives 0 and a value from 0 to 59.
                const int shape = ((x / 7 + y / 5 + c) % 3) * 90;
                pixels[i++] = static_cast<uint8_t>((shape + static_cast<int>(state % 60)) % 256);
            }
        }
    }
    return pixels;
}

std::string pathIn(const std::string& dir, const std::string& file) {
    return dir + "/" + file;
}

// Writes the input images first and stops at the first failure, before the script exists. DIR must
// already exist, and it goes into the script's string literals as it is, without escaping.
int prepare(const std::string& dir) {
    for (const Input& input : kInputs) {
        const std::vector<uint8_t> pixels = makePixels(input);
        const std::string path = pathIn(dir, std::string("in-") + input.name + ".png");
        if (!stbi_write_png(path.c_str(), input.width, input.height, input.channels, pixels.data(),
                            input.width * input.channels)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::ofstream scm(pathIn(dir, "cases.scm"));
    // outcome-of swaps in an error hook that keeps the message in last-error and then throws, so a
    // failed call ends as a value and the batch goes on to the next case. The old hook is put back
    // either way. run-case sets selection and precision before the call, and exports the image
    // even when the call failed, since verify compares that image too. The outcome is printed with
    // write, which keeps the quotes around the string.
    scm << "(define outcomes (open-output-file \"" << pathIn(dir, "outcomes.txt") << "\"))\n"
        << "(define last-error \"\")\n"
        << "(define (outcome-of thunk)\n"
        << "  (let ((saved *error-hook*))\n"
        << "    (set! *error-hook* (lambda args (set! last-error (car args)) (throw \"failed\")))\n"
        << "    (let ((result (catch last-error (begin (thunk) \"ok\"))))\n"
        << "      (set! *error-hook* saved)\n"
        << "      (if (equal? result \"ok\") result last-error))))\n"
        << "(define (load-png path) (car (file-png-load RUN-NONINTERACTIVE path path)))\n"
        << "(define (run-case name source light dark method selection sixteen out)\n"
        << "  (let* ((image (car (gimp-image-duplicate source)))\n"
        << "         (layer (car (gimp-image-get-active-drawable image))))\n"
        << "    (if (pair? selection)\n"
        << "        (apply gimp-image-select-rectangle\n"
        << "               (append (list image CHANNEL-OP-REPLACE) selection)))\n"
        << "    (if sixteen (gimp-image-convert-precision image PRECISION-U16-GAMMA))\n"
        << "    (let ((result (outcome-of (lambda () (plug-in-morvane RUN-NONINTERACTIVE\n"
        << "                                          image layer light dark method)))))\n"
        << "      (display name outcomes) (display \" \" outcomes)\n"
        << "      (write result outcomes) (newline outcomes))\n"
        << "    (file-png-save2 RUN-NONINTERACTIVE image layer out out 0 9 0 0 0 0 0 0 1)\n"
        << "    (gimp-image-delete image)))\n";
    // Each input is loaded once; each case works on a duplicate of it.
    for (const Input& input : kInputs) {
        // These definitions must come before the run-case lines, which refer to the in-NAME
        // variables.
        scm << "(define in-" << input.name << " (load-png \""
            << pathIn(dir, std::string("in-") + input.name + ".png") << "\"))\n";
    }
    for (const Case& c : kCases) {
        // For gray-method1 this gives (run-case "gray-method1" in-gray 8 8 1 '() #f
        // "DIR/out-gray-method1.png"). The empty list is not a pair, so run-case makes no
        // selection.
        scm << "(run-case \"" << c.name << "\" in-" << c.input << ' ' << c.light << ' ' << c.dark
            << ' ' << c.method << ' ';
        if (c.selection.width != 0) {
            scm << "'(" << c.selection.x << ' ' << c.selection.y << ' ' << c.selection.width << ' '
                << c.selection.height << ')';
        } else {
            scm << "'()";
        }
        scm << (c.sixteenBits ? " #t" : " #f") << " \""
            << pathIn(dir, std::string("out-") + c.name + ".png") << "\")\n";
    }
    for (const Input& input : kInputs) {
        scm << "(gimp-image-delete in-" << input.name << ")\n";
    }
    // Closing the port gets the buffered outcomes onto disk for verify to read.
    scm << "(close-output-port outcomes)\n";
    // A failed open or write leaves the stream in a failed state, so the writes above are not
    // tested one by one.
    return scm ? 0 : 1;
}

// The library's result for a case on its input.
std::vector<uint8_t> expectedPixels(const Case& c, const Input& input, std::string& error) {
    std::vector<uint8_t> pixels = makePixels(input);
    if (c.expect != Expect::Filtered) {
        return pixels;
    }
    const size_t count = static_cast<size_t>(input.width) * input.height;
    std::vector<uint8_t> gray;
    // The image points into pixels and is filtered in place, so the vector must not be resized
    // after this. The layout set here fits one channel; the branches below change it for the
    // others. The stride is in bytes: 67 * 3 = 201 for the RGB input.
    kelvorin_image image{pixels.data(), static_cast<uint32_t>(input.width),
                         static_cast<uint32_t>(input.height),
                         static_cast<size_t>(input.width) * input.channels, KELVORIN_GRAY};
    // Gray with alpha is filtered as a separate plane of gray values only, so its stride is the
    // width alone and alpha never reaches the library.
    if (input.channels == 2) {
        gray.resize(count);
        for (size_t i = 0; i < count; ++i) {
            gray[i] = pixels[2 * i];
        }
        image.pixels = gray.data();
        image.stride = static_cast<size_t>(input.width);
    } else if (input.channels == 3) {
        image.layout = KELVORIN_RGB;
    } else if (input.channels == 4) {
        image.layout = KELVORIN_RGBA;
    }
    kelvorin_settings settings;
    // The initialisation must come before the three assignments, which replace just the fields
    // that a case controls.
    kelvorin_settings_init(&settings);
    settings.light = c.light;
    settings.dark = c.dark;
    settings.method = c.method;
    const kelvorin_status status =
        kelvorin_filter(&image, c.selection.width != 0 ? &c.selection : nullptr, &settings);
    if (status != KELVORIN_OK) {
        // The message lands in verify's problem string, which then reports it and skips the image
        // comparison.
        error = kelvorin_status_message(status);
    }
    // The gray vector is empty except for gray with alpha, so this does nothing for other inputs.
    // Gray goes back to the even bytes, and the odd bytes keep the input's alpha.
    for (size_t i = 0; i < gray.size(); ++i) {
        pixels[2 * i] = gray[i];
    }
    return pixels;
}

bool outcomeMatches(Expect expect, const std::string& outcome) {
    const bool callingError = outcome.find("invalid input arguments") != std::string::npos;
    switch (expect) {
        case Expect::Filtered:
            // The quotes are part of the recorded text, because the script prints the outcome with
            // write.
            return outcome == "\"ok\"";
        case Expect::CallingError:
            return callingError;
        case Expect::Refused:
            // A message that also reads as a calling error does not count, so the two kinds of
            // refusal cannot pass for each other.
            return !callingError &&
                   outcome.find("Image > Precision > 8 bit integer") != std::string::npos;
    }
    return false;
}

// Where GIMP's image first differs from the expected one, or empty.
std::string firstDifference(const Case& c, const Input& input, const std::string& path,
                            const std::vector<uint8_t>& expected) {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::ostringstream where;
    if (c.sixteenBits) {
        // Asking for the input's channel count gives data the same order and length as expected,
        // so one index serves both.
        stbi_us* data = stbi_load_16(path.c_str(), &width, &height, &channels, input.channels);
        if (data == nullptr || width != input.width || height != input.height) {
            stbi_image_free(data);
            return "cannot read " + path + " at the input's size";
        }
        for (size_t i = 0; i < expected.size(); ++i) {
            // Multiplying by 257 maps 8 bits exactly onto 16: 0 stays 0, 100 becomes 25700 and 255
            // becomes 65535.
            if (data[i] != expected[i] * 257) {
                where << "16-bit value " << i << ": " << data[i] << " for " << expected[i] * 257;
                break;
            }
        }
        stbi_image_free(data);
        return where.str();
    }
    // The pixels come back converted to the requested channel count, but channels receives the
    // count in the file. That is why the check below can still catch an image exported with, say,
    // its alpha missing.
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, input.channels);
    if (data == nullptr || width != input.width || height != input.height ||
        channels != input.channels) {
        stbi_image_free(data);
        return "cannot read " + path + " with the input's size and channels";
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        if (data[i] != expected[i]) {
            // For the RGB input, 67 pixels wide, index 400 is pixel 133, channel 1, which is
            // reported as (66, 1).
            const size_t pixel = i / static_cast<size_t>(input.channels);
            where << "pixel (" << pixel % static_cast<size_t>(input.width) << ", "
                  << pixel / static_cast<size_t>(input.width) << ") channel "
                  << i % static_cast<size_t>(input.channels) << ": " << int(data[i]) << " for "
                  << int(expected[i]);
            break;
        }
    }
    stbi_image_free(data);
    return where.str();
}

// Every case is checked and printed even after a failure. If outcomes.txt cannot be opened the map
// stays empty, and each case then fails with "no outcome recorded".
int verify(const std::string& dir) {
    std::map<std::string, std::string> outcomes;
    std::ifstream log(pathIn(dir, "outcomes.txt"));
    std::string line;
    while (std::getline(log, line)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos) {
            // The rest of the line is kept whole, with its quotes and any further spaces. If a
            // name occurs twice, the later line wins.
            outcomes[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    int failures = 0;
    for (const Case& c : kCases) {
        const Input& input = inputNamed(c.input);
        std::string problem;
        const auto outcome = outcomes.find(c.name);
        if (outcome == outcomes.end()) {
            problem = "no outcome recorded";
        } else if (!outcomeMatches(c.expect, outcome->second)) {
            problem = "unexpected outcome " + outcome->second;
        } else {
            // The image is looked at only once the outcome is right, so an unexpected refusal is
            // reported by its message and not as a pixel difference.
            const std::vector<uint8_t> expected = expectedPixels(c, input, problem);
            if (problem.empty()) {
                problem = firstDifference(
                    c, input, pathIn(dir, std::string("out-") + c.name + ".png"), expected);
            }
        }
        std::printf("%-20s %s\n", c.name, problem.empty() ? "ok" : problem.c_str());
        failures += problem.empty() ? 0 : 1;
    }
    // The count is reduced to 0 or 1 because an exit status may keep only its low 8 bits, where
    // 256 failures would read as success.
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // With any other number of arguments the command stays empty and matches neither name, so
    // argv[2] is read only when it exists. Wrong usage returns 2, apart from the 1 of a failed
    // run.
    const std::string command = argc == 3 ? argv[1] : "";
    if (command == "prepare") {
        return prepare(argv[2]);
    }
    if (command == "verify") {
        return verify(argv[2]);
    }
    std::fprintf(stderr, "usage: morvane_gimp_check prepare|verify DIR\n");
    return 2;
}
