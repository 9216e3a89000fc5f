#include "dialog/FilterWorkspace.h"
#include "host/DocumentBuffer.h"

// Placeholder until the passes land: restores the document and returns it.
PixelBuffer& FilterWorkspace::runPasses() {
    backupBuffer.copyTo(documentBuffer);
    return documentBuffer;
}
