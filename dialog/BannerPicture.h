// The banner, bitmap 112 in a static control of the parameters dialog, at
// the dialog's scale.
#pragma once

#include <windows.h>

// Shows bitmap 112 smoothly scaled, aspect kept, to fill the banner's frame
// at the dialog's current scale, the control's top-left corner on the
// frame's. A scale of one shows the bitmap's own pixels. Called when the
// dialog opens and when its scale changes.
void fitBanner(HWND dialog);

// Takes the banner's bitmap back from its control and deletes it, when the
// dialog goes: once taken back it is ours on every platform, so it is
// neither left behind by a control that keeps it (wine's does) nor deleted
// twice.
void releaseBanner(HWND dialog);
