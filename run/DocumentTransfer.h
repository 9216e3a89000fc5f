// The tiled transfer of the document's colour planes between the host's
// outData and documentBuffer, one plane and one tile per advanceState.
#pragma once

#include "host/HostAbi.h"

// Fill documentBuffer from the host / put it back. Results go through the
// host's result word. In hosts without a basic suite, the interleaved
// transfer (run/InterleavedTransfer.h) instead.
void readDocument();
void writeDocument();

// Copy one plane of rect between the host's bytes and documentBuffer. Only
// the part of rect that lies inside documentBuffer is copied.
void copyTileToBuffer(const void* outData, const VRect& rect, int32 outRowBytes, int16 plane);
void copyTileToHost(void* outData, const VRect& rect, int32 outRowBytes, int16 plane);
