// Watches what a loaded module draws and loads for its dialog, through its
// own imports: its BitBlt calls (each a paint of the preview) are counted,
// its first LoadImageA of a run (the banner's bitmap) can call back into the
// test host, which then refuses host blocks that follow it, and its
// MapDialogRect can answer as for a dialog font of other metrics.
#pragma once

#include <windows.h>

#include <functional>

// Points the module's BitBlt and LoadImageA imports at the watch.
void watchModuleDrawing(HMODULE module);
// The module's BitBlt calls since it was watched; read from any thread.
long modulePaintCount();
// Called on the module's thread right after its next LoadImageA returns;
// empty: none.
void onNextModuleImageLoad(std::function<void()> callback);
// The module's MapDialogRect gives its rectangles' sizes scaled by
// percent / 100 (their top-left corners kept), as a dialog font of other
// metrics would; 100: as they are.
void scaleModuleDialogUnits(int percent);
