// One reference to a VipsImage, given back when it goes.
#pragma once

#include <vips/vips.h>

#include <memory>

struct VipsImageUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using VipsImageRef = std::unique_ptr<VipsImage, VipsImageUnref>;
