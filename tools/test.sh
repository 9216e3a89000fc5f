#!/bin/sh
# Builds everything and runs every test: the portable core, the library
# libkelvorin (and its installation) and the morvane command on real files
# natively under AddressSanitizer and UBSan, the worker threads' tests under
# ThreadSanitizer, the GEGL operation in GEGL, the gegl command and GIMP 3
# and the Python module in Debian's Python, with Dask on a cluster of worker
# processes on loopback (a build without sanitizers), then for each of the 32-bit and the 64-bit
# Windows builds the unit tests and the real Kelvorin.8bf with the test host of its
# machine, under wine with a virtual display (the 32-bit one also against
# the native morvane), the web page built with emscripten (its core's unit
# and library tests under Node.js, the page in Debian's Chromium against the
# native morvane), then the packages (tools/package.sh) where their users
# put them, and last the fuzzer of the entry point.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
dist=${KELVORIN_DIST:-$root/dist}
jobs=$(nproc)
# The tests under wine mostly wait on the module's dialogs rather than
# compute: they run six at a time at least, whatever the processors, those
# that open windows side by side on as many screens (at most eight). On two
# processors this halves the Windows builds' test time twice over.
wine_jobs=$((jobs > 6 ? jobs : 6))
screens=$((wine_jobs < 8 ? wine_jobs : 8))

"$root/tools/install-deps.sh"

cmake -S "$root" -B "$build/native" -DKELVORIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
    -DKELVORIN_WERROR=ON
cmake --build "$build/native" -j "$jobs"
# The 32-bit build's tests compare the native morvane command with the module.
cmake -S "$root" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
    -DKELVORIN_WERROR=ON -DKELVORIN_SCREENS=$screens -DKELVORIN_MORVANE="$build/native/command/morvane"
cmake --build "$build/win32" -j "$jobs"
cmake -S "$root" -B "$build/win64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" \
    -DKELVORIN_WERROR=ON -DKELVORIN_SCREENS=$screens
cmake --build "$build/win64" -j "$jobs"

(cd "$build/native" && ctest --output-on-failure -j "$jobs")
# The unit tests of the full run's worker threads, and the library's runs on
# several threads at once, under ThreadSanitizer.
cmake -S "$root" -B "$build/tsan" -DKELVORIN_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVORIN_WERROR=ON
cmake --build "$build/tsan" -j "$jobs" --target kelvorin_unit_tests kelvorin_library_tests
(cd "$build/tsan" && ctest --output-on-failure -L unit)
# The GEGL operation and the Python module are loaded into other programs'
# processes (GEGL, GIMP, Python), which have no sanitizer run-time: a
# Release build of them, the GEGL checker and the command the Python tests
# compare with, tested in GEGL, the gegl command and GIMP 3 in the Debian 13
# tree, and in Debian's Python with Dask.
cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DKELVORIN_WERROR=ON \
    -DKELVORIN_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3 \
    -DKELVORIN_PACKAGING_TESTS=ON -DKELVORIN_BUILDS="$build" -DKELVORIN_DIST="$dist"
cmake --build "$build/release" -j "$jobs" --target kelvorin-gegl kelvorin_gegl_check _kelvorin \
    morvane
(cd "$build/release" && ctest --output-on-failure -j "$jobs" -L "gegl|python")
# The web page: the core in WebAssembly, its tests under Node.js and the page
# in headless Chromium, its downloads compared with the native command's.
cmake -S "$root" -B "$build/web" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-emscripten.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKELVORIN_WERROR=ON -DKELVORIN_MORVANE="$build/native/command/morvane"
cmake --build "$build/web" -j "$jobs"
(cd "$build/web" && ctest --output-on-failure -j "$jobs")
# wine keeps the display its first process found, so the display comes first:
# screen 0 of the tests that open windows.
for windows in win32 win64; do
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        sh -c "cd '$build/$windows' && ctest --output-on-failure -j $wine_jobs"
done
# The packages: the Debian ones of Debian 12, built here, and of Debian 13,
# built in a Debian 13 tree, the Windows zip of the modules tested above and
# the page's site archive (tools/package.sh), each tried where its users put
# it: the Debian packages installed, used and purged in clean Debian trees.
KELVORIN_BUILD=$build KELVORIN_DIST=$dist "$root/tools/package.sh"
(cd "$build/release" && ctest --output-on-failure -j "$jobs" -L packaging)
# The fuzzer of the entry point (clang and libFuzzer): its corpus, then a
# short run from it.
CC=clang CXX=clang++ cmake -S "$root" -B "$build/fuzz" -DKELVORIN_FUZZ=ON -DKELVORIN_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORIN_WERROR=ON
cmake --build "$build/fuzz" -j "$jobs" --target kelvorin_fuzz
(cd "$build/fuzz" && ctest --output-on-failure -L fuzz)
