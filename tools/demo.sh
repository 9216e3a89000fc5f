#!/bin/sh
# Builds Kelvorin.8bf and runs it through the test host on the bundled
# sample photograph. Writes out/coffee-morvane.png.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
out=$root/out

"$root/tools/install-deps.sh"

cmake -S "$root" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake"
cmake --build "$build/win32" -j "$(nproc)" --target Kelvorin testhost
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "
    '$build/win32/wine-run.sh' wineboot -i >/dev/null 2>&1
    '$build/win32/wine-run.sh' '$build/win32/tools/testhost/testhost.exe' \
        --module '$build/win32/Kelvorin.8bf' '$root/samples/coffee.png' '$out/coffee-morvane.png'"
echo "Kelvorin.8bf: $build/win32/Kelvorin.8bf"
echo "result:       $out/coffee-morvane.png"
