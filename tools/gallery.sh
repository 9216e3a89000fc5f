#!/bin/sh
# Makes the README's gallery: the bundled sample photograph run through the
# real Kelvorin.8bf by the test host at a few settings of Light, Dark and
# Method (the dialog driven as a user would), and of each result, beside the
# same of the original, in docs/gallery/:
#   NAME.png         a 320 x 240 crop of a detailed region (the crema, the
#                    cup's rim, the spoon, the saucer and the wood grain);
#   NAME-detail.png  the spoon's bowl and the saucer's edge within it, 160 x
#                    120 pixels enlarged 2x with nearest-neighbour scaling,
#                    so that single pixels show.
#   tools/gallery.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
out=$root/docs/gallery
work=$build/gallery
sample=$root/samples/coffee.png
region=320x240+250+120
detail=160x120+310+210

"$root/tools/install-deps.sh"

cmake -S "$root" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake"
cmake --build "$build/win32" -j "$(nproc)" --target Kelvorin testhost
mkdir -p "$out" "$work"
rm -f "$out"/*.png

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

# Small PNGs: the crops only, no metadata.
pictures() {
    convert "$1" -crop "$region" +repage -strip "$out/$2.png"
    convert "$1" -crop "$detail" +repage -filter point -resize 200% -strip "$out/$2-detail.png"
}
pictures "$sample" original
for light_dark_method in $(echo "$settings" | tr ' ' '-'); do
    set -- $(echo "$light_dark_method" | tr '-' ' ')
    name=light$1-dark$2-method$3
    pictures "$work/$name.png" "$name"
done
ls -l "$out"
