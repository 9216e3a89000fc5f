// The banner, bitmap 112 in a static control of the parameters dialog, at
// the dialog's scale.
#pragma once

#include <windows.h>

// Shows bitmap 112 smoothly scaled, aspect kept, at the dialog's display
// scale (its DPI) within the banner's frame, the control's top-left corner
// on the frame's. At 96 DPI it shows the bitmap's own pixels. When the
// memory or the bitmap for a new size cannot be had, the banner keeps the
// bitmap it shows. Called when the dialog opens and when its scale changes.
void fitBanner(HWND dialog);

// Takes the banner's bitmap back from its control and deletes it, when the
// dialog goes: once taken back it is ours on every platform, so it is
// neither left behind by a control that keeps it (wine's does) nor deleted
// twice.
void releaseBanner(HWND dialog);
