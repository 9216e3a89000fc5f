# Cross-build for 64-bit Windows (x64) with Debian's mingw-w64 toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The posix thread model: GoogleTest needs std::mutex. Everything is linked
# statically, so the module still imports Windows system DLLs only.
# Unit tests and tools run under wine through CTest's emulator (set up by
# the project, with its own prefix). The loader is wine64 itself: Debian's
# wine would start each 64-bit program through a 32-bit start.exe. Debian
# keeps wine64 in /usr/lib/wine.
find_program(WINE_PROGRAM wine64 PATHS /usr/lib/wine REQUIRED)
