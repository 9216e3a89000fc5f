// What the preview shows: the window of previewBuffer's size at
// (previewLeft, previewTop), cut at the document's edges, as the full run
// would leave it, one document pixel to one buffer pixel. Beyond the right
// and bottom edges of a small document the buffer keeps the black it was
// made with.
#pragma once

struct FilterWorkspace;

void computePreview(FilterWorkspace& workspace);
