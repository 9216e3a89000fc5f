// The transfer for hosts without a basic suite. Such hosts serve a request
// that starts at a plane other than 0 from plane 0, and set up inData only
// for an inRect request, so the document is read through inRect/inData and
// written through outRect/outData, planes 0 to 2 in one interleaved request
// per tile. Called by readDocument and writeDocument for those hosts.
#pragma once

#include "host/HostAbi.h"

void readInterleaved();
void writeInterleaved();

// The tile side taken when the host gives no preference (tile size 0).
constexpr int32 kOwnTileSide = 1024;
