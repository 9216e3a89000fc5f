// morvane-gimp's runs in a real GIMP, against the library's result byte
// for byte.
//
//   morvane_gimp_check prepare DIR         the batch's inputs and its
//                                          Script-Fu, DIR/cases.scm
//   morvane_gimp_check prepare-dialog DIR  the same for the dialog's runs,
//                                          DIR/dialog.scm
//   morvane_gimp_check verify DIR          what GIMP wrote for the batch's
//   morvane_gimp_check verify-dialog DIR   or the dialog's cases, each
//                                          against the library's result
//   morvane_gimp_check find-preview DIR SHOT LIGHT DARK METHOD
//                                          whether the screenshot SHOT shows
//                                          the dialog's input filtered so
//
// GIMP runs the Script-Fu (tests/gimp/batch-test.sh, dialog-test.sh): for
// each case it duplicates the loaded input, sets up the selection or the
// precision, calls plug-in-morvane in the case's run mode, records the
// call's outcome in DIR/outcomes.txt and exports the image as
// DIR/out-NAME.png.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
};

// The dialog's input fits GIMP's preview whole, one pixel to one.
const Input kDialogInput{"dialog", 150, 110, 3};

enum class Expect {
    Cancelled,     // the dialog cancelled, image unchanged
    Filtered,      // the library's result
    Blended,       // the library's result within the selection's bounds,
                   // blended with the input through the feathered selection
    CallingError,  // refused as a calling error, image unchanged
    Refused,       // refused with the setup's message, image unchanged
};

// What is done to the image before the call.
enum class Setup {
    AsLoaded,
    SixteenBits,  // converted to 16 bits a channel: refused, with how to convert
    InGroup,      // the call names a layer group holding the layer: refused
    // The call names a channel of noise the filter would change, which must
    // be refused and stay as it was:
    LayerMask,      // the layer's mask (a grey copy of the layer)
    Channel,        // a channel of the image (the layer's red)
    SelectionMask,  // the selection channel (selected from that channel)
    Feathered,      // the selection feathered by kFeather pixels
    Offset,         // the layer moved by kOffsetX, kOffsetY in the image
};

constexpr int kFeather = 6;
constexpr uint32_t kOffsetX = 5;
constexpr uint32_t kOffsetY = 3;

enum RunMode { kInteractive = 0, kNonInteractive = 1, kWithLastValues = 2, kNoSuchMode = 3 };

struct Case {
    const char* name;
    const char* input;
    RunMode mode;
    // The values of the result: for a non-interactive call also its
    // arguments; the other modes are called with 0, 0, 1, which they ignore.
    int light;
    int dark;
    int method;
    kelvorin_rect selection;  // width 0: no selection
    Setup setup;
    Expect expect;
};

// Method 2 runs twice in one GIMP session: each run starts from the same
// state, so both give the library's result from the initial state.
const Case kCases[] = {
    {"rgb-method1", "rgb", kNonInteractive, 8, 8, 1, {}, Setup::AsLoaded, Expect::Filtered},
    {"rgb-method2", "rgb", kNonInteractive, 12, 12, 2, {}, Setup::AsLoaded, Expect::Filtered},
    {"rgb-method2-again", "rgb", kNonInteractive, 12, 12, 2, {}, Setup::AsLoaded, Expect::Filtered},
    {"rgb-selection",
     "rgb",
     kNonInteractive,
     5,
     3,
     1,
     {9, 6, 30, 21},
     Setup::AsLoaded,
     Expect::Filtered},
    {"rgb-offset-layer-selection",
     "rgb",
     kNonInteractive,
     5,
     3,
     1,
     {12, 9, 30, 21},
     Setup::Offset,
     Expect::Filtered},
    {"rgb-feathered",
     "rgb",
     kNonInteractive,
     8,
     8,
     1,
     {10, 8, 44, 28},
     Setup::Feathered,
     Expect::Blended},
    {"rgba-method2", "rgba", kNonInteractive, 8, 8, 2, {}, Setup::AsLoaded, Expect::Filtered},
    {"gray-method1", "gray", kNonInteractive, 8, 8, 1, {}, Setup::AsLoaded, Expect::Filtered},
    {"graya-method2", "graya", kNonInteractive, 6, 10, 2, {}, Setup::AsLoaded, Expect::Filtered},
    {"rgb-light-33", "rgb", kNonInteractive, 33, 8, 1, {}, Setup::AsLoaded, Expect::CallingError},
    {"rgb-dark-minus-1",
     "rgb",
     kNonInteractive,
     8,
     -1,
     1,
     {},
     Setup::AsLoaded,
     Expect::CallingError},
    {"rgb-method-0", "rgb", kNonInteractive, 8, 8, 0, {}, Setup::AsLoaded, Expect::CallingError},
    {"rgb-method-3", "rgb", kNonInteractive, 8, 8, 3, {}, Setup::AsLoaded, Expect::CallingError},
    {"rgb-run-mode-3", "rgb", kNoSuchMode, 8, 8, 1, {}, Setup::AsLoaded, Expect::CallingError},
    {"rgb-16-bit", "rgb", kNonInteractive, 8, 8, 1, {}, Setup::SixteenBits, Expect::Refused},
    {"rgb-layer-group", "rgb", kNonInteractive, 8, 8, 1, {}, Setup::InGroup, Expect::Refused},
    {"rgb-layer-mask", "rgb", kNonInteractive, 8, 8, 1, {}, Setup::LayerMask, Expect::Refused},
    {"rgb-channel", "rgb", kNonInteractive, 8, 8, 1, {}, Setup::Channel, Expect::Refused},
    {"rgb-selection-mask",
     "rgb",
     kNonInteractive,
     8,
     8,
     1,
     {},
     Setup::SelectionMask,
     Expect::Refused},
};

// The dialog's runs, in order: the first dialog is cancelled; in the
// second the method is set to 2 before OK; a run with last values follows.
const Case kDialogCases[] = {
    {"dialog-cancel", "dialog", kInteractive, 8, 8, 1, {}, Setup::AsLoaded, Expect::Cancelled},
    {"dialog-ok", "dialog", kInteractive, 8, 8, 2, {}, Setup::AsLoaded, Expect::Filtered},
    {"dialog-last-values",
     "dialog",
     kWithLastValues,
     8,
     8,
     2,
     {},
     Setup::AsLoaded,
     Expect::Filtered},
};

const Input& inputNamed(const std::string& name) {
    for (const Input& input : kInputs) {
        if (name == input.name) {
            return input;
        }
    }
    return kDialogInput;
}

std::string pathIn(const std::string& dir, const std::string& file) {
    return dir + "/" + file;
}

const char* setupName(Setup setup) {
    switch (setup) {
        case Setup::AsLoaded:
            return "as-loaded";
        case Setup::SixteenBits:
            return "sixteen-bits";
        case Setup::InGroup:
            return "in-group";
        case Setup::Feathered:
            return "feathered";
        case Setup::Offset:
            return "offset";
        case Setup::LayerMask:
            return "layer-mask";
        case Setup::Channel:
            return "channel";
        case Setup::SelectionMask:
            return "selection-mask";
    }
    return "";
}

bool namesAChannel(Setup setup) {
    return setup == Setup::LayerMask || setup == Setup::Channel || setup == Setup::SelectionMask;
}

// The channel a case names, as GIMP exported it before and after the call.
std::string channelPath(const std::string& dir, const Case& c, const char* when) {
    return pathIn(dir, std::string("channel-") + c.name + "-" + when + ".png");
}

template <size_t inputCount, size_t caseCount>
int prepare(const std::string& dir, const Input (&inputs)[inputCount],
            const Case (&cases)[caseCount], const char* script) {
    for (const Input& input : inputs) {
        const std::vector<uint8_t> pixels =
            frontpixels::noise(input.width, input.height, input.channels);
        const std::string path = pathIn(dir, std::string("in-") + input.name + ".png");
        if (!stbi_write_png(path.c_str(), input.width, input.height, input.channels, pixels.data(),
                            input.width * input.channels)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::ofstream scm(pathIn(dir, script));
    scm << "(define outcomes (open-output-file \"" << pathIn(dir, "outcomes.txt") << "\"))\n"
        << "(define last-error \"\")\n"
        << "(define (outcome-of thunk)\n"
        << "  (let ((saved *error-hook*))\n"
        << "    (set! *error-hook* (lambda args (set! last-error (car args)) (throw \"failed\")))\n"
        << "    (let ((result (catch last-error (begin (thunk) \"ok\"))))\n"
        << "      (set! *error-hook* saved)\n"
        << "      (if (equal? result \"ok\") result last-error))))\n"
        << "(define (load-png path) (car (file-png-load RUN-NONINTERACTIVE path path)))\n"
        << "(define (save-drawable image drawable path)\n"
        << "  (file-png-save2 RUN-NONINTERACTIVE image drawable path path 0 9 0 0 0 0 0 0 1))\n"
        << "(define (run-case name source mode light dark method selection setup out\n"
        << "                  channel-before channel-after)\n"
        << "  (let* ((image (car (gimp-image-duplicate source)))\n"
        << "         (layer (car (gimp-image-get-active-drawable image)))\n"
        << "         (target layer))\n"
        << "    (if (equal? setup \"offset\")\n"
        << "        (gimp-layer-set-offsets layer " << kOffsetX << ' ' << kOffsetY << "))\n"
        << "    (gimp-context-push)\n"
        << "    (if (equal? setup \"feathered\")\n"
        << "        (begin (gimp-context-set-feather TRUE)\n"
        << "               (gimp-context-set-feather-radius " << kFeather << ' ' << kFeather
        << ")))\n"
        << "    (if (pair? selection)\n"
        << "        (apply gimp-image-select-rectangle\n"
        << "               (append (list image CHANNEL-OP-REPLACE) selection)))\n"
        << "    (gimp-context-pop)\n"
        << "    (display (string-append name \":bounds\") outcomes)\n"
        << "    (for-each (lambda (v) (display \" \" outcomes) (display v outcomes))\n"
        << "              (cdr (gimp-drawable-mask-intersect layer)))\n"
        << "    (newline outcomes)\n"
        << "    (if (equal? setup \"sixteen-bits\")\n"
        << "        (gimp-image-convert-precision image PRECISION-U16-GAMMA))\n"
        << "    (if (equal? setup \"in-group\")\n"
        << "        (let ((group (car (gimp-layer-group-new image))))\n"
        << "          (gimp-image-insert-layer image group 0 0)\n"
        << "          (gimp-image-reorder-item image layer group 0)\n"
        << "          (set! target group)))\n"
        << "    (if (equal? setup \"layer-mask\")\n"
        << "        (let ((mask (car (gimp-layer-create-mask layer ADD-MASK-COPY))))\n"
        << "          (gimp-layer-add-mask layer mask)\n"
        << "          (set! target mask)))\n"
        << "    (if (or (equal? setup \"channel\") (equal? setup \"selection-mask\"))\n"
        << "        (let ((channel (car (gimp-channel-new-from-component image CHANNEL-RED\n"
        << "                                                              \"red\"))))\n"
        << "          (gimp-image-insert-channel image channel 0 0)\n"
        << "          (set! target channel)\n"
        << "          (if (equal? setup \"selection-mask\")\n"
        << "              (begin (gimp-image-select-item image CHANNEL-OP-REPLACE channel)\n"
        << "                     (set! target (car (gimp-image-get-selection image)))))))\n"
        << "    (if (string? channel-before) (save-drawable image target channel-before))\n"
        << "    (let ((result (outcome-of (lambda () (plug-in-morvane mode\n"
        << "                                          image target light dark method)))))\n"
        << "      (display name outcomes) (display \" \" outcomes)\n"
        << "      (write result outcomes) (newline outcomes))\n"
        << "    (if (string? channel-after) (save-drawable image target channel-after))\n"
        << "    (save-drawable image layer out)\n"
        << "    (gimp-image-delete image)))\n";
    // Each input is loaded once; each case works on a duplicate of it.
    for (const Input& input : inputs) {
        scm << "(define in-" << input.name << " (load-png \""
            << pathIn(dir, std::string("in-") + input.name + ".png") << "\"))\n";
    }
    for (const Case& c : cases) {
        const bool arguments = c.mode == kNonInteractive;
        scm << "(run-case \"" << c.name << "\" in-" << c.input << ' ' << c.mode << ' '
            << (arguments ? c.light : 0) << ' ' << (arguments ? c.dark : 0) << ' '
            << (arguments ? c.method : 1) << ' ';
        if (c.selection.width != 0) {
            scm << "'(" << c.selection.x << ' ' << c.selection.y << ' ' << c.selection.width << ' '
                << c.selection.height << ')';
        } else {
            scm << "'()";
        }
        scm << " \"" << setupName(c.setup) << "\" \""
            << pathIn(dir, std::string("out-") + c.name + ".png") << '"';
        if (namesAChannel(c.setup)) {
            scm << " \"" << channelPath(dir, c, "before") << "\" \"" << channelPath(dir, c, "after")
                << '"';
        } else {
            scm << " #f #f";
        }
        scm << ")\n";
    }
    for (const Input& input : inputs) {
        scm << "(gimp-image-delete in-" << input.name << ")\n";
    }
    scm << "(close-output-port outcomes)\n";
    return scm ? 0 : 1;
}

// The library's result for a case on its input.
std::vector<uint8_t> expectedPixels(const Case& c, const Input& input, std::string& error) {
    std::vector<uint8_t> pixels = frontpixels::noise(input.width, input.height, input.channels);
    if (c.expect != Expect::Filtered && c.expect != Expect::Blended) {
        return pixels;
    }
    // The selection is in the image's coordinates; the layer's pixels in its own.
    kelvorin_rect rect = c.selection;
    if (c.setup == Setup::Offset) {
        rect.x -= kOffsetX;
        rect.y -= kOffsetY;
    }
    const kelvorin_status status =
        frontpixels::filter(pixels, input.width, input.height, input.channels,
                            c.selection.width != 0 ? &rect : nullptr, c.light, c.dark, c.method);
    if (status != KELVORIN_OK) {
        error = kelvorin_status_message(status);
    }
    return pixels;
}

// What the refusal of a setup's call says.
const char* refusalText(Setup setup) {
    switch (setup) {
        case Setup::InGroup:
            return "not on a layer group";
        case Setup::LayerMask:
            return "not on a layer mask";
        case Setup::Channel:
            return "not on a channel";
        case Setup::SelectionMask:
            return "not on the selection";
        default:
            return "Image > Precision > 8 bit integer";
    }
}

bool outcomeMatches(Expect expect, Setup setup, const std::string& outcome) {
    const bool callingError = outcome.find("invalid input arguments") != std::string::npos;
    switch (expect) {
        case Expect::Cancelled:  // Script-Fu raises no error for a cancelled call
            return outcome == "\"ok\"";
        case Expect::Filtered:
        case Expect::Blended:
            return outcome == "\"ok\"";
        case Expect::CallingError:
            return callingError;
        case Expect::Refused:
            return !callingError && outcome.find(refusalText(setup)) != std::string::npos;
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
    if (c.setup == Setup::SixteenBits) {
        stbi_us* data = stbi_load_16(path.c_str(), &width, &height, &channels, input.channels);
        if (data == nullptr || width != input.width || height != input.height) {
            stbi_image_free(data);
            return "cannot read " + path + " at the input's size";
        }
        for (size_t i = 0; i < expected.size(); ++i) {
            if (data[i] != expected[i] * 257) {
                where << "16-bit value " << i << ": " << data[i] << " for " << expected[i] * 257;
                break;
            }
        }
        stbi_image_free(data);
        return where.str();
    }
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, input.channels);
    if (data == nullptr || width != input.width || height != input.height ||
        channels != input.channels) {
        stbi_image_free(data);
        return "cannot read " + path + " with the input's size and channels";
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        if (data[i] != expected[i]) {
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

// For a feathered selection: every value lies between the input's and the
// library's, the library's deep inside the selection, the input's outside
// its bounds (where the library's is the input's), and some lie strictly
// between. Empty when so, else the first pixel that is not.
std::string blendProblem(const Case& c, const Input& input, const std::string& path,
                         const std::vector<uint8_t>& original,
                         const std::vector<uint8_t>& filtered) {
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, input.channels);
    if (data == nullptr || width != input.width || height != input.height) {
        stbi_image_free(data);
        return "cannot read " + path + " at the input's size";
    }
    const int margin = 2 * kFeather;
    const kelvorin_rect& s = c.selection;
    std::ostringstream problem;
    bool partial = false;
    for (size_t i = 0; i < filtered.size() && problem.str().empty(); ++i) {
        const int pixel = static_cast<int>(i / static_cast<size_t>(input.channels));
        const int x = pixel % input.width;
        const int y = pixel / input.width;
        const bool deepInside =
            x >= static_cast<int>(s.x) + margin && x < static_cast<int>(s.x + s.width) - margin &&
            y >= static_cast<int>(s.y) + margin && y < static_cast<int>(s.y + s.height) - margin;
        const int low = std::min(original[i], filtered[i]);
        const int high = std::max(original[i], filtered[i]);
        if (data[i] < low || data[i] > high || (deepInside && data[i] != filtered[i])) {
            problem << "pixel (" << x << ", " << y << ") channel " << i % input.channels << ": "
                    << int(data[i]) << " for " << int(filtered[i]) << " (input " << int(original[i])
                    << ")";
        }
        partial = partial || (data[i] > low && data[i] < high);
    }
    stbi_image_free(data);
    if (problem.str().empty() && !partial) {
        return "no value blended between the input's and the filter's";
    }
    return problem.str();
}

// For a call that names a channel: the channel as GIMP exported it after
// the call is the one before it, and the filter would have changed it (so
// that the comparison shows something). Empty when so.
std::string channelProblem(const std::string& dir, const Case& c) {
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* before =
        stbi_load(channelPath(dir, c, "before").c_str(), &width, &height, &channels, 1);
    int afterWidth = 0;
    int afterHeight = 0;
    stbi_uc* after =
        stbi_load(channelPath(dir, c, "after").c_str(), &afterWidth, &afterHeight, &channels, 1);
    std::string problem;
    if (before == nullptr || after == nullptr || afterWidth != width || afterHeight != height) {
        problem = "cannot read the channel's exports at one size";
    } else {
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        std::vector<uint8_t> filtered(before, before + count);
        const kelvorin_image image{filtered.data(), static_cast<uint32_t>(width),
                                   static_cast<uint32_t>(height), static_cast<size_t>(width),
                                   KELVORIN_GRAY};
        kelvorin_settings settings;
        kelvorin_settings_init(&settings);
        settings.light = c.light;
        settings.dark = c.dark;
        settings.method = c.method;
        if (std::memcmp(before, after, count) != 0) {
            problem = "the channel changed";
        } else if (kelvorin_filter(&image, nullptr, &settings) != KELVORIN_OK ||
                   std::memcmp(before, filtered.data(), count) == 0) {
            problem = "the channel is one the filter leaves as it is";
        }
    }
    stbi_image_free(before);
    stbi_image_free(after);
    return problem;
}

template <size_t caseCount>
int verify(const std::string& dir, const Case (&cases)[caseCount]) {
    std::map<std::string, std::string> outcomes;
    std::ifstream log(pathIn(dir, "outcomes.txt"));
    std::string line;
    while (std::getline(log, line)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos) {
            outcomes[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    int failures = 0;
    for (const Case& c : cases) {
        const Input& input = inputNamed(c.input);
        std::string problem;
        const auto outcome = outcomes.find(c.name);
        if (outcome == outcomes.end()) {
            problem = "no outcome recorded";
        } else if (!outcomeMatches(c.expect, c.setup, outcome->second)) {
            problem = "unexpected outcome " + outcome->second;
        } else {
            Case run = c;
            if (c.expect == Expect::Blended) {
                // The filter rectangle is the feathered selection's bounds.
                std::istringstream bounds(outcomes[std::string(c.name) + ":bounds"]);
                bounds >> run.selection.x >> run.selection.y >> run.selection.width >>
                    run.selection.height;
            }
            const std::vector<uint8_t> expected = expectedPixels(run, input, problem);
            if (problem.empty() && c.expect == Expect::Blended) {
                problem = blendProblem(
                    c, input, pathIn(dir, std::string("out-") + c.name + ".png"),
                    frontpixels::noise(input.width, input.height, input.channels), expected);
            } else if (problem.empty()) {
                problem = firstDifference(
                    c, input, pathIn(dir, std::string("out-") + c.name + ".png"), expected);
            }
            if (problem.empty() && namesAChannel(c.setup)) {
                problem = channelProblem(dir, c);
            }
        }
        std::printf("%-20s %s\n", c.name, problem.empty() ? "ok" : problem.c_str());
        failures += problem.empty() ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

// Whether the screenshot at `shotPath` holds, one pixel to one, the
// dialog's input as the library filters it with these values; the input
// itself must not be there.
int findPreview(const std::string& shotPath, int light, int dark, int method) {
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* shot = stbi_load(shotPath.c_str(), &width, &height, &channels, 3);
    if (shot == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", shotPath.c_str());
        return 1;
    }
    const Input& input = kDialogInput;
    const Case filtered{"preview", "dialog", kInteractive,    light,           dark,
                        method,    {},       Setup::AsLoaded, Expect::Filtered};
    std::string error;
    const std::vector<uint8_t> expected = expectedPixels(filtered, input, error);
    const std::vector<uint8_t> original =
        frontpixels::noise(input.width, input.height, input.channels);
    const bool found =
        frontpixels::shownIn(shot, width, height, expected.data(), input.width, input.height);
    const bool originalFound =
        frontpixels::shownIn(shot, width, height, original.data(), input.width, input.height);
    stbi_image_free(shot);
    std::printf("preview of Light %d, Dark %d, Method %d: %s%s\n", light, dark, method,
                found ? "shown" : "not shown", originalFound ? ", the unfiltered image shown" : "");
    return found && !originalFound && error.empty() ? 0 : 1;
}

int main(int argc, char** argv) {
    const std::string command = argc >= 3 ? argv[1] : "";
    if (argc == 3 && command == "prepare") {
        return prepare(argv[2], kInputs, kCases, "cases.scm");
    }
    if (argc == 3 && command == "prepare-dialog") {
        const Input inputs[] = {kDialogInput};
        return prepare(argv[2], inputs, kDialogCases, "dialog.scm");
    }
    if (argc == 3 && command == "verify") {
        return verify(argv[2], kCases);
    }
    if (argc == 3 && command == "verify-dialog") {
        return verify(argv[2], kDialogCases);
    }
    if (argc == 7 && command == "find-preview") {
        return findPreview(argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    }
    std::fprintf(stderr,
                 "usage: morvane_gimp_check prepare|prepare-dialog|verify|verify-dialog "
                 "DIR\n       morvane_gimp_check find-preview DIR SHOT LIGHT DARK "
                 "METHOD\n");
    return 2;
}
