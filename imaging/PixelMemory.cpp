/*
 * Holds the one pointer to the installed memory source, null until set.
 */
#include "imaging/PixelMemory.h"

namespace {

const MemorySource* installedMemory = nullptr;

}  // namespace

void usePixelMemory(const MemorySource* source) {
    installedMemory = source;
}

const MemorySource* pixelMemory() {
    return installedMemory;
}
