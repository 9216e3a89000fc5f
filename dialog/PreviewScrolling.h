// The preview window's position over the document: its range, where it
// opens, and how the scroll bar codes move it. Lines and pages move by the
// same 16 pixels; a position never leaves 0 to the range's maximum.
#pragma once

#include <cstdint>

// Width (or height) of the preview window in document pixels.
constexpr uint32_t kPreviewExtent = 192;
// Pixels moved by a line or page step.
constexpr uint32_t kPreviewScrollStep = 16;

struct PreviewRange {
    uint32_t max;    // document extent minus 192, or 0 for 192 and less
    uint32_t start;  // where the window opens: the middle of the range
};

PreviewRange previewRange(uint32_t documentExtent);

// Scroll bar codes as the platform sends them (the low word of WPARAM).
enum PreviewScrollCode : uint32_t {
    scrollLineBack = 0,     // SB_LINELEFT, SB_LINEUP
    scrollLineForward = 1,  // SB_LINERIGHT, SB_LINEDOWN
    scrollPageBack = 2,     // SB_PAGELEFT, SB_PAGEUP
    scrollPageForward = 3,  // SB_PAGERIGHT, SB_PAGEDOWN
    scrollThumbPosition = 4,
};

// The position after a scroll code. thumb is the released thumb's position
// (see thumbPosition) and is used only for scrollThumbPosition; dragging
// (SB_THUMBTRACK), the ends and SB_ENDSCROLL leave the position as it is.
uint32_t scrollTarget(uint32_t code, uint32_t old, uint32_t max, uint32_t thumb);

// The released thumb's position. The message carries only its low 16 bits
// (word); the scroll bar's own 32-bit tracking position (trackPosition) is
// taken whenever it agrees with them, which is the case for a real drag.
// Otherwise the word is read unsigned. The result is clamped to 0 to max.
uint32_t thumbPosition(uint16_t word, int32_t trackPosition, uint32_t max);
