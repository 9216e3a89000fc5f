// The extension module kelvorin._kelvorin: the library's calls on numpy
// arrays whose rows fit the library (ArrayImage), with the GIL released
// while they work. The package's Python side (kelvorin/) checks the
// arguments and makes any copy; this side checks again what would be
// unsafe, so that a direct call cannot crash either. pybind11 turns every
// C++ exception into a Python one at this edge.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "library/kelvorin.h"
#include "python/extension/ArrayImage.h"
#include "python/extension/RunCallbacks.h"
#include "python/extension/StatusError.h"
#include "python/extension/ThreadScratch.h"

namespace py = pybind11;

namespace kelvorin_python {

namespace {

using Rect = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;
using RandomState = std::tuple<uint32_t, uint32_t>;

kelvorin_rect rectOf(const Rect& rect) {
    return kelvorin_rect{std::get<0>(rect), std::get<1>(rect), std::get<2>(rect),
                         std::get<3>(rect)};
}

Rect tupleOf(const kelvorin_rect& rect) {
    return Rect{rect.x, rect.y, rect.width, rect.height};
}

kelvorin_settings settingsOf(int light, int dark, int method, const RandomState& random) {
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = light;
    settings.dark = dark;
    settings.method = method;
    settings.random = kelvorin_random_state{std::get<0>(random), std::get<1>(random)};
    return settings;
}

// The library says BAD_SETTINGS for settings out of range and for a random
// state its source never reaches; with the rest in range it is the state.
void raiseForSettings(kelvorin_status status, const kelvorin_settings& settings) {
    const bool inRange = settings.light >= 0 && settings.light <= 32 && settings.dark >= 0 &&
                         settings.dark <= 32 && (settings.method == 1 || settings.method == 2);
    if (status == KELVORIN_ERROR_BAD_SETTINGS && inRange) {
        throw py::value_error("random_state (" + std::to_string(settings.random.upper) + ", " +
                              std::to_string(settings.random.lower) +
                              ") is not a state that method 2's random source reaches");
    }
    raiseForStatus(status);
}

// source filtered within rect, in place (destination None) or into
// destination, an array of source's shape that does not overlap it.
void filter(const py::array& source, const std::optional<py::array>& destination,
            const std::optional<Rect>& rect, int light, int dark, int method,
            const RandomState& random, unsigned threads, const py::object& progress) {
    const kelvorin_image sourceImage = imageOf(source, !destination.has_value());
    std::optional<kelvorin_image> destinationImage;
    if (destination) {
        destinationImage = imageOf(*destination, true);
    }
    kelvorin_settings settings = settingsOf(light, dark, method, random);
    settings.workers = threads;
    RunCallbacks callbacks(progress);
    callbacks.install(settings);
    std::optional<kelvorin_rect> area;
    if (rect) {
        area = rectOf(*rect);
    }
    const kelvorin_rect* areaPointer = area ? &*area : nullptr;
    kelvorin_status status = KELVORIN_OK;
    {
        py::gil_scoped_release unlocked;
        status = destinationImage ? kelvorin_filter_copy(&sourceImage, &*destinationImage,
                                                         areaPointer, &settings)
                                  : kelvorin_filter(&sourceImage, areaPointer, &settings);
    }
    callbacks.raisePending();
    raiseForSettings(status, settings);
    callbacks.complete();
}

Rect regionInput(uint32_t width, uint32_t height, const std::optional<Rect>& rect,
                 const Rect& window, int light, int dark) {
    kelvorin_settings settings = settingsOf(
        light, dark, 1, RandomState{KELVORIN_RANDOM_UPPER_INITIAL, KELVORIN_RANDOM_LOWER_INITIAL});
    std::optional<kelvorin_rect> area;
    if (rect) {
        area = rectOf(*rect);
    }
    const kelvorin_rect windowRect = rectOf(window);
    kelvorin_rect needed{};
    raiseForStatus(kelvorin_region_input(width, height, area ? &*area : nullptr, &windowRect,
                                         &settings, &needed));
    return tupleOf(needed);
}

// output (an array at output_x, output_y in the width x height image)
// receives the whole run's pixels there, computed from input alone.
void filterRegion(uint32_t width, uint32_t height, const std::optional<Rect>& rect, int light,
                  int dark, int method, const RandomState& random, const py::array& input,
                  uint32_t inputX, uint32_t inputY, const py::array& output, uint32_t outputX,
                  uint32_t outputY) {
    const kelvorin_part inputPart{imageOf(input, false), inputX, inputY};
    const kelvorin_part outputPart{imageOf(output, true), outputX, outputY};
    if (inputPart.image.layout != outputPart.image.layout) {
        throw py::value_error("the input and output parts differ in their channels");
    }
    const kelvorin_settings settings = settingsOf(light, dark, method, random);
    std::optional<kelvorin_rect> area;
    if (rect) {
        area = rectOf(*rect);
    }
    kelvorin_status status = KELVORIN_OK;
    {
        py::gil_scoped_release unlocked;
        status = kelvorin_filter_region(width, height, area ? &*area : nullptr, &settings,
                                        &inputPart, &outputPart, threadScratch());
    }
    raiseForSettings(status, settings);
}

}  // namespace

}  // namespace kelvorin_python

PYBIND11_MODULE(_kelvorin, module) {
    using namespace kelvorin_python;
    using namespace pybind11::literals;
    module.doc() = "libkelvorin's calls on numpy arrays (used by the kelvorin package).";
    module.attr("version") = kelvorin_version();
    module.attr("RANDOM_INITIAL") =
        py::make_tuple(KELVORIN_RANDOM_UPPER_INITIAL, KELVORIN_RANDOM_LOWER_INITIAL);
    module.def("fits_rows", &fitsRows, "array"_a,
               "Whether the array's rows can be filtered where they lie.");
    module.def("filter", &filter, "source"_a, "destination"_a, "rect"_a, "light"_a, "dark"_a,
               "method"_a, "random_state"_a, "threads"_a, "progress"_a,
               "Filters source in place (destination None) or into destination.");
    module.def("region_input", &regionInput, "width"_a, "height"_a, "rect"_a, "window"_a, "light"_a,
               "dark"_a, "The input rectangle that a window of the result needs.");
    module.def("filter_region", &filterRegion, "width"_a, "height"_a, "rect"_a, "light"_a, "dark"_a,
               "method"_a, "random_state"_a, "input"_a, "input_x"_a, "input_y"_a, "output"_a,
               "output_x"_a, "output_y"_a,
               "Computes the whole run's pixels of the output part from the input part.");
}
