// Restoring the document from its backup at the start of a run, copying only
// what earlier runs changed when that is known. A preview touches at most
// 192 x 192 pixels, so this keeps a preview's cost independent of the
// document's size.
//
// What is remembered: the blocks and size of the last restore, and the
// rectangle that runs have written into the document since. It is valid only
// while nothing but the runs themselves writes either buffer.
#pragma once

#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"

// Makes document a copy of backup (as backup.copyTo(document)). When both are
// the buffers of the last restore, with the same blocks and size, only the
// rectangle noted since is copied.
void restoreDocument(const PixelBuffer& backup, PixelBuffer& document);

// A run wrote bytes of the document inside region since the last restore.
void noteDocumentWritten(const PassRegion& region);

// document has just been made a copy of backup (as the workspace does when
// it prepares its buffers), so the first restore after it copies nothing.
void noteDocumentMatchesBackup(const PixelBuffer& backup, const PixelBuffer& document);

// The next restore copies everything. For any write into the document or the
// backup other than a run's own.
void forgetDocumentRestore();
