set(KELVORIN_IMAGING_PORTABLE
    imaging/PixelBuffer.cpp
    imaging/LightDarkPasses.cpp)
