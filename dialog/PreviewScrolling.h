// The preview window's position over the document: its range, where it
// opens, how the scroll bar codes move it, and where it stays when the
// preview changes size. Lines and pages move by the same step, a twelfth of
// the preview (16 pixels for 192); a position never leaves 0 to the range's
// maximum.
#pragma once

#include <cstdint>

struct PreviewRange {
    uint32_t max;    // document extent minus the preview's, or 0 when it fits
    uint32_t start;  // where the window opens: the middle of the range
};

// visibleExtent: how much of the preview the control shows (see
// visibleExtent), so that the last columns and rows of the document can be
// scrolled into view.
PreviewRange previewRange(uint32_t documentExtent, uint32_t visibleExtent);

// The part of a preview previewExtent pixels wide (or high) that a control
// of controlExtent client pixels shows: the smaller of the two, at least 1.
uint32_t visibleExtent(uint32_t controlExtent, uint32_t previewExtent);

// Pixels moved by a line or page step of a preview previewExtent wide.
uint32_t previewStep(uint32_t previewExtent);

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
uint32_t scrollTarget(uint32_t code, uint32_t old, uint32_t max, uint32_t thumb, uint32_t step);

// The released thumb's position. The message carries only its low 16 bits
// (word); the scroll bar's own 32-bit tracking position (trackPosition) is
// taken whenever it agrees with them, which is the case for a real drag.
// Otherwise the word is read unsigned. The result is clamped to 0 to max.
uint32_t thumbPosition(uint16_t word, int32_t trackPosition, uint32_t max);

// The position after the part of the document in view went from oldExtent
// to newExtent pixels: the document pixel at the middle of the view stays
// there as far as the new range (0 to newMax) allows. The part in view is
// the document's extent less the range's maximum.
uint32_t resizedPosition(uint32_t old, uint32_t oldExtent, uint32_t newExtent, uint32_t newMax);
