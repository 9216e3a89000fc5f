/*
 * Reads the command line in one pass from left to right, writing each accepted value straight into
 * the options, then checks what only the whole line can show: that there is an input, that exactly
 * one kind of output is given, and that the library takes the settings together. Text becomes
 * numbers through one strict parser, on which the single values, the rectangle and the random
 * state all rest. A refusal stops the pass at once and leaves its reason in the error text.
 */
#include "command/Options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A whole unsigned number in [0, maximum], decimal or 0x hexadecimal.
bool parseNumber(const std::string& text, uint64_t maximum, uint64_t& value) {
    // strtoull would skip leading white space and take a sign: a number
    // starts with a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    // A bare "0x" is not taken as hexadecimal: read as decimal it stops at the x and is refused.
    // Base 10 is given outright, so "010" is ten and not octal eight.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // strtoull sets errno when a number overflows but does not clear it on success, so an older
    // error would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    // The end must be the text's last character, which refuses "8x" or "8 ".
    if (errno != 0 || end == text.c_str() || *end != '\0' || parsed > maximum) {
        return false;
    }
    value = parsed;
    return true;
}

// Both bounds must be zero or more, as they are cast to unsigned. value is written only on
// success, so a refused option leaves its field as it was.
bool parseInt(const std::string& text, int minimum, int maximum, int& value) {
    uint64_t parsed = 0;
    if (!parseNumber(text, uint64_t(maximum), parsed) || parsed < uint64_t(minimum)) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// Splits text at each separator into exactly `count` numbers.
bool parseList(const std::string& text, char separator, size_t count, uint64_t maximum,
               uint64_t* values) {
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        // The last number takes all the remaining text, so a surplus separator ends up in it and
        // is refused: in "1,2,3,4,5" with a count of 4 the last piece is "4,5". Too few separators
        // give npos. Numbers read before a failure stay in values.
        const size_t end = i + 1 < count ? text.find(separator, start) : text.size();
        if (end == std::string::npos ||
            !parseNumber(text.substr(start, end - start), maximum, values[i])) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// The library judges the settings: a run over one pixel changes nothing
// and refuses what a run over any image would refuse.
bool librarySettingsAccepted(const Options& options) {
    uint8_t pixel[4] = {0, 0, 0, 0};
    const kelvorin_image image{pixel, 1, 1, 4, KELVORIN_RGBA};
    kelvorin_settings settings;
    // The library's defaults go in first, so that fields not set below still hold valid values.
    kelvorin_settings_init(&settings);
    settings.light = options.light;
    settings.dark = options.dark;
    settings.method = options.method;
    settings.random = options.random;
    return kelvorin_filter(&image, nullptr, &settings) == KELVORIN_OK;
}

}  // namespace

// The defaults, ranges and extensions here are plain text: a change to the initial values in
// Options, the limits in parseOptions or the list in outputFormatKnown has to be made here too.
const char* usageText() {
    // In GNU's form, from which help2man makes the man page's sections.
    return "Usage: morvane [options] INPUT -o OUTPUT\n"
           "  or:  morvane [options] INPUT... --out-dir DIR\n"
           "\n"
           "Applies the Morvane effect (light and dark neighbourhood iterations) to\n"
           "PNG, JPEG, TIFF and WebP images of 8 bits per channel: gray, gray with\n"
           "alpha, RGB and RGBA. The output's format follows its extension (.png,\n"
           ".jpg, .jpeg, .tif, .tiff, .webp); gray stays gray, alpha is kept, and the\n"
           "input's ICC profile, EXIF and XMP go into the output. Each output is\n"
           "written to a temporary file beside it and renamed when complete.\n"
           "\n"
           "Options:\n"
           "  --light N             light iterations, 0 to 32 (default 8)\n"
           "  --dark N              dark iterations, 0 to 32 (default 8)\n"
           "  --method 1|2          1: every neighbour counts; 2: each by a chance of\n"
           "                        one in four (default 1)\n"
           "  --rect X,Y,W,H        filter only this rectangle (left, top, width,\n"
           "                        height); its outermost pixels stay as they are\n"
           "  --threads N           threads to use (default and 0: every processor)\n"
           "  --random-state U:L    method 2's random state, two words (default\n"
           "                        521288629:362436069, the plug-in's state when it\n"
           "                        is loaded); every file starts from it\n"
           "  -o, --output FILE     the output, for one input\n"
           "  --out-dir DIR         the outputs, each under its input's name (DIR\n"
           "                        must exist)\n"
           "  -q, --quiet           no progress bar\n"
           "  -h, --help            this text\n"
           "  -V, --version         the versions of morvane, libkelvorin and libvips\n"
           "\n"
           "A save option in brackets after the output's name goes to libvips, for\n"
           "example out.jpg[Q=95].\n"
           "\n"
           "Exit status:\n"
           "  0    every file done, or the help or version written\n"
           "  1    some file failed (each is reported, the others go on), or the help\n"
           "       or version could not be written to standard output\n"
           "  2    bad arguments (nothing written)\n"
           "  130  interrupted (128 + the signal: 143 for SIGTERM, 129 for SIGHUP)\n";
}

// A repeated option takes its last value, while inputs add up. Help and version return as soon as
// they are met, so that a mistake after them goes unnoticed but one before them is refused.
// options may be partly filled unless run is returned.
Command parseOptions(int argc, char** argv, Options& options, std::string& error) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" and an empty argument count as inputs; the test for empty comes before arg[0]
        // is looked at.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value is --name value.
        std::string value;
        bool hasValue = false;
        // Only the first equals sign splits, so "--output=out.jpg[Q=95]" gives the value
        // "out.jpg[Q=95]". Short options are not split: "-o=x" ends as an unknown option.
        const size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
            hasValue = true;
        }
        // Steps i past the argument it takes, so the loop does not see it again. The next argument
        // is taken whatever it looks like: in "--light -q" the value is "-q", which the number
        // parser then refuses.
        const auto takeValue = [&]() {
            if (hasValue) {
                return true;
            }
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        // Gives, for example, "--light 40: must be a whole number from 0 to 32".
        const auto refuse = [&](const char* what) {
            error = arg;
            error += " ";
            error += value;
            error += ": ";
            error += what;
            return Command::refused;
        };

        if (hasValue && (arg == "-h" || arg == "--help" || arg == "-V" || arg == "--version" ||
                         arg == "-q" || arg == "--quiet")) {
            error = arg + " takes no value";
            return Command::refused;
        }
        if (arg == "-h" || arg == "--help") {
            return Command::help;
        } else if (arg == "-V" || arg == "--version") {
            return Command::version;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--light" || arg == "--dark") {
            if (!takeValue()) {
                return Command::refused;
            }
            // The reference lets one branch serve both options, and parseInt writes through it
            // only when the value is in range.
            int& count = arg == "--light" ? options.light : options.dark;
            if (!parseInt(value, 0, 32, count)) {
                return refuse("must be a whole number from 0 to 32");
            }
        } else if (arg == "--method") {
            if (!takeValue()) {
                return Command::refused;
            }
            if (!parseInt(value, 1, 2, options.method)) {
                return refuse("must be 1 or 2");
            }
        } else if (arg == "--rect") {
            if (!takeValue()) {
                return Command::refused;
            }
            uint64_t v[4];
            // Left and top may be 0, but an empty rectangle is refused. Whether it fits the image
            // cannot be told here, as no file has been opened.
            if (!parseList(value, ',', 4, UINT32_MAX, v) || v[2] == 0 || v[3] == 0) {
                return refuse("must be X,Y,W,H: four whole numbers, width and height from 1");
            }
            options.hasRect = true;
            options.rect = kelvorin_rect{static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]),
                                         static_cast<uint32_t>(v[2]), static_cast<uint32_t>(v[3])};
        } else if (arg == "--threads") {
            if (!takeValue()) {
                return Command::refused;
            }
            // parseInt fills an int, so the count goes through a local; its lower bound of 0 makes
            // the cast to unsigned exact.
            int threads = 0;
            if (!parseInt(value, 0, 1024, threads)) {
                return refuse("must be a whole number from 0 (every processor) to 1024");
            }
            options.threads = static_cast<unsigned>(threads);
        } else if (arg == "--random-state") {
            if (!takeValue()) {
                return Command::refused;
            }
            uint64_t v[2];
            if (!parseList(value, ':', 2, UINT32_MAX, v)) {
                return refuse("must be UPPER:LOWER, two 32-bit numbers");
            }
            options.random =
                kelvorin_random_state{static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1])};
            // The state is tried on a copy set to method 2, so that it is judged whatever --method
            // says and wherever that stands on the line. The copy's light and dark are defaults or
            // have passed their range checks, which is why a refusal is put down to the state.
            const Options probe = [&] {
                Options o = options;
                o.method = 2;
                return o;
            }();
            if (!librarySettingsAccepted(probe)) {
                return refuse(
                    "is not a state of the plug-in's random source (each word "
                    "must lie between 1 and its multiplier x 65536 - 2)");
            }
        } else if (arg == "-o" || arg == "--output") {
            if (!takeValue()) {
                return Command::refused;
            }
            // "--output=" must stop here: the checks after the loop read an empty output as an
            // option that was not given.
            if (value.empty()) {
                return refuse("must name a file");
            }
            options.output = value;
        } else if (arg == "--out-dir") {
            if (!takeValue()) {
                return Command::refused;
            }
            if (value.empty()) {
                return refuse("must name a folder");
            }
            options.outputDir = value;
        } else {
            error = "unknown option " + arg;
            return Command::refused;
        }
    }
    if (options.inputs.empty()) {
        error = "no input file";
        return Command::refused;
    }
    // The two are equal when both are empty or both are filled, so one test refuses neither and
    // both.
    if (options.output.empty() == options.outputDir.empty()) {
        error = "give either -o OUTPUT (one input) or --out-dir DIR";
        return Command::refused;
    }
    if (!options.output.empty() && options.inputs.size() != 1) {
        error = "-o takes one input; use --out-dir DIR for several";
        return Command::refused;
    }
    // A last trial with the method actually chosen, now that the order of the options no longer
    // matters.
    if (!librarySettingsAccepted(options)) {
        error = "the library refuses these settings";
        return Command::refused;
    }
    return Command::run;
}
