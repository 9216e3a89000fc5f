set(KELVORIN_HOST_PORTABLE
    host/HostState.cpp
    host/HostMemory.cpp
    host/Coordinates.cpp
    host/DocumentTransfer.cpp
    host/PluginMain.cpp)
set(KELVORIN_HOST_WINDOWS
    host/AllocationOperators.cpp)
