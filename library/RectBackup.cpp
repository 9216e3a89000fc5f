/*
 * Keeps a rectangle's pixels, or a pointer to an image holding them, for the destructor to write
 * back. shape_ and rect_ are references, so both must outlive the guard.
 */
#include "library/RectBackup.h"

#include "library/InterleavedPixels.h"

RectBackup::RectBackup(const ImageShape& shape, const PixelRect& rect)
    : shape_(shape), rect_(rect) {
    copy_.emplace(rect.width, rect.height);
    copyIntoPixels(shape_, rect_, copy_->buffer);
}

RectBackup::RectBackup(const ImageShape& shape, const PixelRect& rect, const ImageShape& source)
    : shape_(shape), rect_(rect), source_(&source) {}

RectBackup::~RectBackup() {
    if (complete_) {
        return;
    }
    if (source_ != nullptr) {
        copyRect(*source_, shape_, rect_);
    } else {
        copyFromPixels(copy_->buffer, shape_, rect_);
    }
}
