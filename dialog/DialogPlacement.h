// Where the parameters dialog opens: centred sideways over its owner's client
// area and shifted left by one caption button, a third of the free height
// above it, kept from running off the right and bottom screen edges.
#pragma once

#include <cstdint>

// The platform's own window type, named without its header.
struct HWND__;  // NOLINT(bugprone-reserved-identifier)

// A rectangle in screen pixels; right and bottom exclusive.
struct ScreenRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct DialogPosition {
    int32_t x;
    int32_t y;
};

// The placement arithmetic. reference: the owner's client area on the screen;
// captionButtonWidth: SM_CXSIZE; a dialog without a system menu uses two
// thirds of it. A negative result is left as it is: only the right and
// bottom screen edges pull the dialog back.
DialogPosition dialogPosition(const ScreenRect& reference, int32_t dialogWidth,
                              int32_t dialogHeight, int32_t captionButtonWidth, bool hasSystemMenu,
                              int32_t screenWidth, int32_t screenHeight);

// Moves the dialog once, keeping its size; the reference is its owner's
// client area, or the desktop's when it has no owner (Windows only).
void placeDialog(HWND__* dialog);
