// What puts an image's rectangle back unless the run it guards completes:
// how a run over the caller's memory keeps the image as it was when it is
// cancelled or fails.
#pragma once

#include <optional>

#include "library/ArgumentChecks.h"
#include "library/PixelBlock.h"

class RectBackup {
  public:
    // Copies the rectangle (rect.width x rect.height x 4 bytes from the
    // pixel memory, in the core's four-byte pixels; raises std::bad_alloc
    // when refused).
    RectBackup(const ImageShape& shape, const PixelRect& rect);
    // Keeps no copy of its own: source, an image of shape's size and layout
    // that outlives the guard unchanged, holds the pixels to put back.
    RectBackup(const ImageShape& shape, const PixelRect& rect, const ImageShape& source);
    // Puts the rectangle back unless complete() was called.
    ~RectBackup();
    RectBackup(const RectBackup&) = delete;
    RectBackup& operator=(const RectBackup&) = delete;

    void complete() { complete_ = true; }

  private:
    const ImageShape& shape_;
    const PixelRect& rect_;
    const ImageShape* source_ = nullptr;
    std::optional<PixelBlock> copy_;
    bool complete_ = false;
};
