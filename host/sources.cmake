# The host's interface, the host state of a call, host memory and the load
# log.
set(KELVORIN_HOST_PORTABLE
    host/HostState.cpp
    host/HostMemory.cpp
    host/Coordinates.cpp
    host/LoadLog.cpp)
# The process heap of the platform the core is built for.
if(WIN32)
  list(APPEND KELVORIN_HOST_PORTABLE host/ProcessHeapWindows.cpp)
else()
  list(APPEND KELVORIN_HOST_PORTABLE host/ProcessHeapMalloc.cpp)
endif()
set(KELVORIN_HOST_WINDOWS
    host/AllocationOperators.cpp
    host/DllMain.cpp
    host/LoadLogFile.cpp
    host/ModuleInstance.cpp)
