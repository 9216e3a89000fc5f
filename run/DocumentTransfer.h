// The tiled transfer of the document's colour planes between the host's
// outData and documentBuffer, one plane and one tile per advanceState.
#pragma once

// Fill documentBuffer from the host / put it back. Results go through the
// host's result word. In hosts without a basic suite, the interleaved
// transfer (run/InterleavedTransfer.h) instead.
void readDocument();
void writeDocument();
