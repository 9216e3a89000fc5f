set(KELVORIN_IMAGING_PORTABLE
    imaging/PixelMemory.cpp
    imaging/PixelBuffer.cpp
    imaging/RandomGenerator.cpp
    imaging/DrawPositions.cpp
    imaging/PassRegion.cpp
    imaging/CpuFeatures.cpp
    imaging/PassKernelsScalar.cpp
    imaging/PassPath.cpp
    imaging/LightDarkPasses.cpp
    imaging/WindowPasses.cpp
    imaging/FullRunPlan.cpp
    imaging/FullRunBandBlock.cpp
    imaging/FullRunSweep.cpp
    imaging/FullRunScratch.cpp
    imaging/FullRunProgress.cpp
    imaging/FullRunTeam.cpp
    imaging/FullRun.cpp)

# The workers' threads: the platform's own calls, chosen by platform.
if(WIN32)
  list(APPEND KELVORIN_IMAGING_PORTABLE imaging/WorkerThreadsWindows.cpp)
else()
  list(APPEND KELVORIN_IMAGING_PORTABLE imaging/WorkerThreadsStd.cpp)
endif()

# The vector versions of the passes: SSE2 is the x86 baseline, the AVX2 and
# AVX-512 files alone are compiled for their instruction sets and used only
# after a run-time check. A
# WebAssembly build (whose toolchain calls its processor x86) has the
# WebAssembly SIMD version instead, built with -msimd128 (web/).
if(EMSCRIPTEN)
  list(APPEND KELVORIN_IMAGING_PORTABLE imaging/PassKernelsWasmSimd.cpp)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "i.86|x86|AMD64|amd64")
  list(APPEND KELVORIN_IMAGING_PORTABLE
       imaging/PassKernelsSse2.cpp
       imaging/PassKernelsAvx2.cpp
       imaging/PassKernelsAvx512.cpp)
  if(MSVC)
    set_source_files_properties(imaging/PassKernelsAvx2.cpp PROPERTIES COMPILE_OPTIONS /arch:AVX2)
    set_source_files_properties(imaging/PassKernelsAvx512.cpp PROPERTIES COMPILE_OPTIONS
                                                                        /arch:AVX512)
  else()
    set_source_files_properties(imaging/PassKernelsAvx2.cpp PROPERTIES COMPILE_OPTIONS -mavx2)
    set_source_files_properties(
      imaging/PassKernelsAvx512.cpp PROPERTIES COMPILE_OPTIONS
                                               "-mavx2;-mavx512f;-mavx512bw;-mavx512vl;-mavx512vbmi")
  endif()
endif()

# The module's own random source, whose state lives from load to unload: the
# module links it, the library (which keeps nothing between calls) does not.
set(KELVORIN_IMAGING_MODULE imaging/RandomSource.cpp)
