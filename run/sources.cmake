# The run of the filter: the workspace and its passes, the preview's
# computation, both tiled transfers and their tile walk, documentBuffer and
# host memory as the imaging core's memory source.
set(KELVORIN_RUN_PORTABLE
    run/HostMemorySource.cpp
    run/DocumentTransfer.cpp
    run/InterleavedTransfer.cpp
    run/TileWalk.cpp
    run/FilterWorkspace.cpp
    run/WorkspacePasses.cpp
    run/PreviewComputation.cpp)
