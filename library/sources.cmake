# The library's sources (from the source root), shared by its native build
# (library/CMakeLists.txt) and the web page's WebAssembly core (web/).
set(KELVORIN_LIBRARY_SOURCES
    library/LayoutChannels.cpp
    library/ArgumentChecks.cpp
    library/HeapPixelMemory.cpp
    library/InterleavedPixels.cpp
    library/RunMonitor.cpp
    library/RectBackup.cpp
    library/Filter.cpp
    library/RegionScratch.cpp
    library/RegionRun.cpp
    library/FilterRegion.cpp
    library/FilterWindow.cpp
    library/Settings.cpp
    library/Status.cpp)
