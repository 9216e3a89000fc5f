// What the preview shows: the passes run around the preview window and the
// block of previewBuffer's size at (previewLeft, previewTop) of their result
// copied into it, one document pixel to one buffer pixel. Beyond the right
// and bottom edges of a small document the buffer keeps the black it was
// made with.
#pragma once

struct FilterWorkspace;

void computePreview(FilterWorkspace& workspace);
