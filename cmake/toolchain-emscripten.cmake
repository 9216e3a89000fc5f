# Build for WebAssembly with Debian's emscripten (the web page, web/).
# emcc runs its tools on Node.js and finds their modules through NODE_PATH,
# which a Node.js other than Debian's own does not search by default; the
# compile and link steps get it through launchers, since the build tool's
# environment is not this one. Programs built here run under Node.js, which
# must not take emcc's output for a browser's (--no-experimental-fetch).
if(NOT DEFINED ENV{NODE_PATH})
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
set(KELVORIN_EMCC_ENV ${CMAKE_COMMAND} -E env NODE_PATH=$ENV{NODE_PATH})
set(CMAKE_C_COMPILER_LAUNCHER ${KELVORIN_EMCC_ENV})
set(CMAKE_CXX_COMPILER_LAUNCHER ${KELVORIN_EMCC_ENV})
set(CMAKE_C_LINKER_LAUNCHER ${KELVORIN_EMCC_ENV})
set(CMAKE_CXX_LINKER_LAUNCHER ${KELVORIN_EMCC_ENV})
find_program(KELVORIN_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVORIN_NODE} --no-experimental-fetch)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
