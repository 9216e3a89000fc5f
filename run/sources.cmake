# The run of the filter: the workspace and its passes, the preview's
# computation, both tiled transfers and their tile walk, documentBuffer, host
# memory as the imaging core's memory source, the worker count from the
# environment.
set(KELVORIN_RUN_PORTABLE
    run/HostMemorySource.cpp
    run/DocumentTransfer.cpp
    run/InterleavedTransfer.cpp
    run/TileWalk.cpp
    run/FilterWorkspace.cpp
    run/WorkspacePasses.cpp
    run/PreviewComputation.cpp
    run/WorkerCountSetting.cpp)
if(WIN32)
  list(APPEND KELVORIN_RUN_PORTABLE run/EnvironmentVariableWindows.cpp)
else()
  list(APPEND KELVORIN_RUN_PORTABLE run/EnvironmentVariableStd.cpp)
endif()
