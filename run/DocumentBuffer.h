// The module-wide buffer that holds the whole document during a Start call.
#pragma once

#include "imaging/PixelBuffer.h"

extern PixelBuffer documentBuffer;
