// A copy of an image's rectangle that is put back unless the run it guards
// completes: how a run over the caller's memory keeps the image unchanged
// when it is cancelled.
#pragma once

#include "library/ArgumentChecks.h"
#include "library/PixelBlock.h"

class RectBackup {
  public:
    // Copies the rectangle (rect.width x rect.height x 4 bytes from the
    // pixel memory; raises std::bad_alloc when refused). Four channels only.
    RectBackup(const ImageShape& shape, const PixelRect& rect);
    // Puts the copy back unless complete() was called.
    ~RectBackup();
    RectBackup(const RectBackup&) = delete;
    RectBackup& operator=(const RectBackup&) = delete;

    void complete() { complete_ = true; }

  private:
    const ImageShape& shape_;
    const PixelRect& rect_;
    PixelBlock copy_;
    bool complete_ = false;
};
