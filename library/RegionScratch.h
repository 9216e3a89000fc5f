// What a kelvorin_scratch keeps from one region call to the next: the core's
// window scratch, and the blocks in which parts of layouts the core cannot
// read or write where they lie (gray, RGB, rows off 4-byte boundaries) are
// held as 4-byte pixels. Each grows to the largest call's need and is given
// back when the scratch is freed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/WindowPasses.h"

// A heap block that is replaced by a larger one when a call needs more.
class GrowingBlock {
  public:
    GrowingBlock() = default;
    ~GrowingBlock();
    GrowingBlock(const GrowingBlock&) = delete;
    GrowingBlock& operator=(const GrowingBlock&) = delete;

    // At least `pixels` 4-byte pixels; raises std::bad_alloc when refused
    // (the block is then empty).
    uint32_t* pixels(std::size_t pixels);

  private:
    void* block_ = nullptr;
    std::size_t bytes_ = 0;
};

struct kelvorin_scratch {
    kelvorin_scratch() = default;
    ~kelvorin_scratch() { window.release(); }
    kelvorin_scratch(const kelvorin_scratch&) = delete;
    kelvorin_scratch& operator=(const kelvorin_scratch&) = delete;

    WindowScratch window{nullptr, 0};
    GrowingBlock input;
    GrowingBlock output;
};
