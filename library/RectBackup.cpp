/*
 * Restores the rectangle even while an exception unwinds; shape and rect are held by reference and
 * must outlive the object.
 */
#include "library/RectBackup.h"

#include "library/InterleavedPixels.h"

RectBackup::RectBackup(const ImageShape& shape, const PixelRect& rect)
    : shape_(shape), rect_(rect), copy_(rect.width, rect.height) {
    copyIntoPixels(shape_, rect_, copy_.buffer);
}

RectBackup::~RectBackup() {
    if (!complete_) {
        copyFromPixels(copy_.buffer, shape_, rect_);
    }
}
