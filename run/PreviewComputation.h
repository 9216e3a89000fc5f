// What the preview shows: the passes run around the preview window and the
// 192 x 192 block at (previewLeft, previewTop) of their result copied into
// previewBuffer. Beyond the right and bottom edges of a small document the
// buffer keeps its black from prepare.
#pragma once

struct FilterWorkspace;

void computePreview(FilterWorkspace& workspace);
