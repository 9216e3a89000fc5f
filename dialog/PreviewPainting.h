// Drawing a PixelBuffer into a window: the preview control shows
// previewBuffer this way.
#pragma once

#include <windows.h>

#include "imaging/PixelBuffer.h"

// Draws the buffer's pixels at their full size into the top-left corner of
// the window's client area; a buffer without pixels draws nothing. Every
// bitmap and device context made here is gone on return.
void paintToWindow(const PixelBuffer& buffer, HWND window);
