// Coordinate accessors: the 32-bit fields of bigDocumentData when the module
// uses them, the record's 16-bit fields otherwise (widened with their sign on
// reading, cut to their low 16 bits on writing).
#pragma once

#include "host/HostAbi.h"

VPoint getDocumentSize();
VRect getFilterRect();
VRect getOutRect();
void setOutRect(const VRect& rect);
VRect getInRect();
void setInRect(const VRect& rect);
