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
#include <utility>
#include <vector>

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

// One piece of a region call: input and output arrays with where their
// top-left pixels lie in the image.
using RegionPiece = std::tuple<py::array, uint32_t, uint32_t, py::array, uint32_t, uint32_t>;

// Each piece's output receives the whole run's pixels there, computed from
// its input alone, all in one stretch without the GIL: a thread that takes
// the GIL back waits while another holds it (a Dask worker's communication
// thread, say), so a chunk's pieces give it up once, not once each. Stops at
// the first error.
void filterRegions(uint32_t width, uint32_t height, const std::optional<Rect>& rect, int light,
                   int dark, int method, const RandomState& random,
                   const std::vector<RegionPiece>& pieces) {
    std::vector<std::pair<kelvorin_part, kelvorin_part>> parts;
    parts.reserve(pieces.size());
    for (const RegionPiece& piece : pieces) {
        const kelvorin_part input{imageOf(std::get<0>(piece), false), std::get<1>(piece),
                                  std::get<2>(piece)};
        const kelvorin_part output{imageOf(std::get<3>(piece), true), std::get<4>(piece),
                                   std::get<5>(piece)};
        if (input.image.layout != output.image.layout) {
            throw py::value_error("the input and output parts differ in their channels");
        }
        parts.emplace_back(input, output);
    }
    const kelvorin_settings settings = settingsOf(light, dark, method, random);
    std::optional<kelvorin_rect> area;
    if (rect) {
        area = rectOf(*rect);
    }
    kelvorin_status status = KELVORIN_OK;
    {
        py::gil_scoped_release unlocked;
        for (const auto& part : parts) {
            status = kelvorin_filter_region(width, height, area ? &*area : nullptr, &settings,
                                            &part.first, &part.second, threadScratch());
            if (status != KELVORIN_OK) {
                break;
            }
        }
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
    module.def("filter_regions", &filterRegions, "width"_a, "height"_a, "rect"_a, "light"_a,
               "dark"_a, "method"_a, "random_state"_a, "pieces"_a,
               "Computes the whole run's pixels of each piece's output from its input; pieces: "
               "(input, input_x, input_y, output, output_x, output_y).");
}
