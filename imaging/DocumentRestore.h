// Restoring the document from its backup at the start of a run, copying only
// what earlier runs changed when that is known. A preview touches only the
// pixels of its window, so this keeps a preview's cost independent of the
// document's size.
//
// The record belongs to the owner of the two buffers (the filter workspace),
// which marks it when it has just made the document a copy of the backup and
// forgets it whenever anything but a run writes either buffer. It is never
// keyed on block addresses: a block given back and handed out again at the
// same address would look unchanged.
#pragma once

#include "imaging/PassRegion.h"
#include "imaging/PixelBuffer.h"

// A plain structure: all zero is "nothing known", so a zero-initialised
// owner needs no constructor.
struct DocumentRestore {
    bool known;          // the document equals the backup outside `written`
    PassRegion written;  // where runs may have written since the last restore

    // Makes document a copy of backup (as backup.copyTo(document)): only the
    // rectangle noted since the last restore when the record is known and
    // the sizes match, else everything. Known afterwards.
    void restore(const PixelBuffer& backup, PixelBuffer& document);
    // A run wrote bytes of the document inside region since the last restore.
    void noteWritten(const PassRegion& region);
    // The document has just been made a copy of the backup, so the next
    // restore copies nothing.
    void noteMatches();
    // The next restore copies everything.
    void forget();
};
