#!/bin/sh
# Builds Kelvorin.8bf and runs the whole filter through the test host on the
# bundled sample photograph, with the dialog driven to the given settings:
#   tools/demo.sh [LIGHT DARK METHOD]      (default 12 12 2)
# Writes out/coffee-morvane.png (the filtered document) and
# out/dialog.png (a screenshot of the open dialog); then builds the morvane
# command and runs it on the same photograph with the same settings:
# out/coffee-morvane-command.png. Last it builds the web page (build/web/site)
# and takes a screenshot of it in headless Chromium with the photograph at the
# same settings, out/web-page.png, and says how to open the page.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
out=$root/out
light=${1:-12}
dark=${2:-12}
method=${3:-2}

"$root/tools/install-deps.sh"

cmake -S "$root" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake"
cmake --build "$build/win32" -j "$(nproc)" --target Kelvorin testhost
mkdir -p "$out"
script="light=$light;dark=$dark;method=$method;hscroll=thumbposition:250;vscroll=thumbposition:120"
script="$script;wait=300;screenshot=$out/dialog.png;ok"
# wine keeps the display its first process found, so the display comes first.
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "
    '$build/win32/wine-run.sh' wineboot -i >/dev/null 2>&1
    '$build/win32/wine-run.sh' '$build/win32/tools/testhost/testhost.exe' \
        --module '$build/win32/Kelvorin.8bf' --dialog '$script' \
        '$root/samples/coffee.png' '$out/coffee-morvane.png'"
cmake -S "$root" -B "$build/command" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build/command" -j "$(nproc)" --target morvane
"$build/command/command/morvane" --light "$light" --dark "$dark" --method "$method" \
    "$root/samples/coffee.png" -o "$out/coffee-morvane-command.png"
echo "module:     $build/win32/Kelvorin.8bf"
echo "result:     $out/coffee-morvane.png (Light $light, Dark $dark, Method $method)"
echo "screenshot: $out/dialog.png"
echo "command:    $out/coffee-morvane-command.png ($build/command/command/morvane; with method 2"
echo "            from the state the module has when loaded, so its texture differs from the"
echo "            module's, whose previews in the dialog drew from the source first)"
cmake -S "$root" -B "$build/web" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-emscripten.cmake" \
    -DCMAKE_BUILD_TYPE=Release
cmake --build "$build/web" -j "$(nproc)" --target morvane_web
node "$root/tools/web-screenshot.mjs" "$build/web/site" "$root/samples/coffee.png" "$out/web-page.png" \
    "$light" "$dark" "$method"
echo "web page:   $build/web/site (screenshot: $out/web-page.png); to open it, run"
echo "            tools/serve-web.sh and open the address it prints in a browser"
