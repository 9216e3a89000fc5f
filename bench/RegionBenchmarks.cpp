// The library's region call over a 6000 x 4000 image, tile by tile on one
// thread as a GEGL operation's process() or a libvips generate function
// takes it, beside kelvorin_filter over the whole image on one worker in the
// same run: Light 8 Dark 8, both methods, RGBA and RGB. The ratio is the
// cost of the margin each tile computes again, and of the tiles' draws with
// method 2. Last, the morvane command's batch without its decoder and
// encoder: one RGB image per processor, each filtered in strips of 128 rows
// on a thread of its own, all at once, where the processors share the
// memory's bandwidth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "library/kelvorin.h"

namespace {

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

const char* layoutName(kelvorin_layout layout) {
    return layout == KELVORIN_RGB ? "RGB" : "RGBA";
}

size_t imageBytes(kelvorin_layout layout) {
    return size_t(kWidth) * kHeight * kelvorin_layout_channels(layout);
}

const std::vector<uint8_t>& image(kelvorin_layout layout) {
    static const auto make = [](kelvorin_layout l) {
        std::vector<uint8_t> p(imageBytes(l));
        std::mt19937 rng(1);
        for (uint8_t& b : p) {
            b = static_cast<uint8_t>(rng());
        }
        return p;
    };
    static const std::vector<uint8_t> rgba = make(KELVORIN_RGBA);
    static const std::vector<uint8_t> rgb = make(KELVORIN_RGB);
    return layout == KELVORIN_RGB ? rgb : rgba;
}

kelvorin_settings settingsFor(int method) {
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.method = method;
    settings.workers = 1;
    return settings;
}

kelvorin_image wholeOf(const uint8_t* pixels, kelvorin_layout layout) {
    const size_t stride = size_t(kWidth) * kelvorin_layout_channels(layout);
    return kelvorin_image{const_cast<uint8_t*>(pixels), kWidth, kHeight, stride, layout};
}

void wholeImage(benchmark::State& state, int method, kelvorin_layout layout) {
    std::vector<uint8_t> copy(imageBytes(layout));
    for (auto _ : state) {
        state.PauseTiming();
        copy = image(layout);
        state.ResumeTiming();
        const kelvorin_image whole = wholeOf(copy.data(), layout);
        kelvorin_settings settings = settingsFor(method);
        if (kelvorin_filter(&whole, nullptr, &settings) != KELVORIN_OK) {
            state.SkipWithError("kelvorin_filter failed");
        }
    }
    state.SetLabel(std::string("kelvorin_filter 1 worker ") + layoutName(layout));
}

// The image from source into out, tile by tile; false when a call fails.
bool filterInTiles(const uint8_t* source, uint8_t* out, kelvorin_layout layout, int method,
                   uint32_t tileWidth, uint32_t tileHeight, kelvorin_scratch* scratch) {
    const unsigned channels = kelvorin_layout_channels(layout);
    const kelvorin_settings settings = settingsFor(method);
    const kelvorin_image whole = wholeOf(source, layout);
    for (uint32_t y = 0; y < kHeight; y += tileHeight) {
        for (uint32_t x = 0; x < kWidth; x += tileWidth) {
            const uint32_t w = std::min(tileWidth, kWidth - x);
            const uint32_t h = std::min(tileHeight, kHeight - y);
            const kelvorin_part input{whole, 0, 0};
            const kelvorin_part output{kelvorin_image{out + (size_t(y) * kWidth + x) * channels, w,
                                                      h, whole.stride, layout},
                                       x, y};
            if (kelvorin_filter_region(kWidth, kHeight, nullptr, &settings, &input, &output,
                                       scratch) != KELVORIN_OK) {
                return false;
            }
        }
    }
    return true;
}

std::string tilesLabel(uint32_t tileWidth, uint32_t tileHeight, kelvorin_layout layout) {
    return std::to_string(tileWidth) + " x " + std::to_string(tileHeight) + " tiles " +
           layoutName(layout);
}

void tiles(benchmark::State& state, int method, kelvorin_layout layout, uint32_t tileWidth,
           uint32_t tileHeight) {
    std::vector<uint8_t> out(imageBytes(layout));
    kelvorin_scratch* scratch = kelvorin_scratch_new();
    for (auto _ : state) {
        if (!filterInTiles(image(layout).data(), out.data(), layout, method, tileWidth, tileHeight,
                           scratch)) {
            state.SkipWithError("kelvorin_filter_region failed");
        }
    }
    kelvorin_scratch_free(scratch);
    state.SetLabel(tilesLabel(tileWidth, tileHeight, layout));
}

// One RGB image per processor, each in strips of 128 rows on its own thread,
// all at once: the time of one round.
void batch(benchmark::State& state, int method) {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::vector<uint8_t>> inputs(threads, image(KELVORIN_RGB));
    std::vector<std::vector<uint8_t>> outputs(threads, std::vector<uint8_t>(inputs[0].size()));
    std::vector<kelvorin_scratch*> scratches(threads);
    for (kelvorin_scratch*& s : scratches) {
        s = kelvorin_scratch_new();
    }
    for (auto _ : state) {
        std::atomic<bool> failed{false};
        std::vector<std::thread> team;
        for (unsigned t = 0; t < threads; ++t) {
            team.emplace_back([&, t] {
                if (!filterInTiles(inputs[t].data(), outputs[t].data(), KELVORIN_RGB, method,
                                   kWidth, 128, scratches[t])) {
                    failed = true;
                }
            });
        }
        for (std::thread& thread : team) {
            thread.join();
        }
        if (failed) {
            state.SkipWithError("kelvorin_filter_region failed");
        }
    }
    for (kelvorin_scratch* s : scratches) {
        kelvorin_scratch_free(s);
    }
    state.SetLabel(std::to_string(threads) + " images at once " +
                   tilesLabel(kWidth, 128, KELVORIN_RGB));
}

}  // namespace

int main(int argc, char** argv) {
    struct Tiling {
        uint32_t width, height;
    } const tilings[] = {{128, 128}, {256, 256}, {512, 512}, {kWidth, 16}, {kWidth, 128}};
    for (int method : {1, 2}) {
        // No commas in names and labels: the figures go out as CSV.
        const std::string m = "method " + std::to_string(method);
        for (kelvorin_layout layout : {KELVORIN_RGBA, KELVORIN_RGB}) {
            benchmark::RegisterBenchmark(("whole image " + m).c_str(), wholeImage, method, layout)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            for (const Tiling& t : tilings) {
                if (layout == KELVORIN_RGB && t.width != kWidth && t.width != 128) {
                    continue;
                }
                benchmark::RegisterBenchmark(("regions " + m).c_str(), tiles, method, layout,
                                             t.width, t.height)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
        benchmark::RegisterBenchmark(("batch " + m).c_str(), batch, method)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
