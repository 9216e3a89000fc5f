#!/bin/sh
# Makes the README's gallery: the bundled sample photograph run through the
# real Kelvorin.8bf by the test host at a few settings of Light, Dark and
# Method (the dialog driven as a user would), and a 160 x 120 crop of each
# result (the saucer's rim on the wooden table) beside the same crop of the
# original, in docs/gallery/.
#   tools/gallery.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
out=$root/docs/gallery
work=$build/gallery
sample=$root/samples/coffee.png
crop=160x120+20+230

"$root/tools/install-deps.sh"

cmake -S "$root" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake"
cmake --build "$build/win32" -j "$(nproc)" --target Kelvorin testhost
mkdir -p "$out" "$work"

# LIGHT DARK METHOD, one setting a line.
settings="8 8 1
16 0 1
0 16 1
12 12 2
32 4 2"

runs=""
for light_dark_method in $(echo "$settings" | tr ' ' '-'); do
    set -- $(echo "$light_dark_method" | tr '-' ' ')
    name=light$1-dark$2-method$3
    runs="$runs
    '$build/win32/wine-run.sh' '$build/win32/tools/testhost/testhost.exe' --quiet \
        --module '$build/win32/Kelvorin.8bf' --dialog 'light=$1;dark=$2;method=$3;ok' \
        '$sample' '$work/$name.png'"
done
# wine keeps the display its first process found, so the display comes first.
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "
    '$build/win32/wine-run.sh' wineboot -i >/dev/null 2>&1
    $runs"

# Small PNGs: the crop only, no metadata.
convert "$sample" -crop "$crop" +repage -strip "$out/original.png"
for light_dark_method in $(echo "$settings" | tr ' ' '-'); do
    set -- $(echo "$light_dark_method" | tr '-' ' ')
    name=light$1-dark$2-method$3
    convert "$work/$name.png" -crop "$crop" +repage -strip "$out/$name.png"
done
ls -l "$out"
