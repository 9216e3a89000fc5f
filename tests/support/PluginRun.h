// Helpers for driving the module's entry point through the host simulator.
#pragma once

#include <cstdint>

#include "entry/PluginMain.h"
#include "tools/hostsim/HostSimulator.h"

namespace testrun {

// A document with distinct values in every plane, so that misplaced bytes show.
inline hostsim::Document patternDocument(int32_t width, int32_t height, int planes = 3) {
    hostsim::Document d(width, height, planes);
    for (int p = 0; p < planes; ++p) {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                d.at(p, x, y) = uint8_t(x * 3 + y * 7 + p * 85 + (x * y >> 4));
            }
        }
    }
    return d;
}

// Whether pixel (x, y) lies inside r.
inline bool contains(const VRect& r, int32_t x, int32_t y) {
    return y >= r.top && y < r.bottom && x >= r.left && x < r.right;
}

}  // namespace testrun
