// The library's region call over a 6000 x 4000 RGBA image, tile by tile on
// one thread as a GEGL operation's process() or a libvips generate function
// takes it, beside kelvorin_filter over the whole image on one worker in the
// same run: Light 8 Dark 8, both methods. The ratio is the cost of the
// margin each tile computes again, and of the tiles' draws with method 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "library/kelvorin.h"

namespace {

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

std::vector<uint8_t>& image() {
    static std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kWidth) * kHeight * 4);
        std::mt19937 rng(1);
        for (uint8_t& b : p) {
            b = static_cast<uint8_t>(rng());
        }
        return p;
    }();
    return pixels;
}

kelvorin_settings settingsFor(int method) {
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.method = method;
    settings.workers = 1;
    return settings;
}

void wholeImage(benchmark::State& state, int method) {
    std::vector<uint8_t> copy(image().size());
    for (auto _ : state) {
        state.PauseTiming();
        copy = image();
        state.ResumeTiming();
        const kelvorin_image whole{copy.data(), kWidth, kHeight, size_t(kWidth) * 4, KELVORIN_RGBA};
        kelvorin_settings settings = settingsFor(method);
        if (kelvorin_filter(&whole, nullptr, &settings) != KELVORIN_OK) {
            state.SkipWithError("kelvorin_filter failed");
        }
    }
    state.SetLabel("kelvorin_filter, 1 worker");
}

void tiles(benchmark::State& state, int method, uint32_t tileWidth, uint32_t tileHeight) {
    std::vector<uint8_t> out(image().size());
    const kelvorin_image source{image().data(), kWidth, kHeight, size_t(kWidth) * 4, KELVORIN_RGBA};
    const kelvorin_settings settings = settingsFor(method);
    kelvorin_scratch* scratch = kelvorin_scratch_new();
    for (auto _ : state) {
        for (uint32_t y = 0; y < kHeight; y += tileHeight) {
            for (uint32_t x = 0; x < kWidth; x += tileWidth) {
                const uint32_t w = std::min(tileWidth, kWidth - x);
                const uint32_t h = std::min(tileHeight, kHeight - y);
                const kelvorin_part input{source, 0, 0};
                const kelvorin_part output{kelvorin_image{out.data() + (size_t(y) * kWidth + x) * 4,
                                                          w, h, size_t(kWidth) * 4, KELVORIN_RGBA},
                                           x, y};
                if (kelvorin_filter_region(kWidth, kHeight, nullptr, &settings, &input, &output,
                                           scratch) != KELVORIN_OK) {
                    state.SkipWithError("kelvorin_filter_region failed");
                }
            }
        }
    }
    kelvorin_scratch_free(scratch);
    state.SetLabel(std::to_string(tileWidth) + " x " + std::to_string(tileHeight) + " tiles");
}

}  // namespace

int main(int argc, char** argv) {
    struct Tiling {
        uint32_t width, height;
    } const tilings[] = {{128, 128}, {256, 256}, {512, 512}, {kWidth, 16}, {kWidth, 128}};
    for (int method : {1, 2}) {
        const std::string m = "method " + std::to_string(method);
        benchmark::RegisterBenchmark(("whole image, " + m).c_str(), wholeImage, method)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const Tiling& t : tilings) {
            benchmark::RegisterBenchmark(("regions, " + m).c_str(), tiles, method, t.width,
                                         t.height)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
