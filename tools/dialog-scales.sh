#!/bin/sh
# Makes docs/dialog-scales.png for the README: the parameters dialog of the
# real Kelvorin.8bf, opened by the test host on the sample photograph, at a
# display scale of 100 % (96 DPI) and of 200 % (192 DPI) side by side. Each
# runs in a wine prefix of its own with that LogPixels (KELVORIN_DPI, see
# tools/wine-run.sh.in); both previews are centred on the spoon, one
# document pixel to one screen pixel.
#   tools/dialog-scales.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
work=$build/dialog-scales
sample=$root/samples/coffee-1000x700.png
# The spoon's bowl, and the preview's size at each scale (the preview
# control's client area, at least 192 x 192).
centre_x=610
centre_y=470

"$root/tools/install-deps.sh"

cmake -S "$root" -B "$build/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake"
cmake --build "$build/win32" -j "$(nproc)" --target Kelvorin testhost
mkdir -p "$work"

# DPI PREVIEW-WIDTH PREVIEW-HEIGHT, one scale a line.
scales="96 192 192
192 384 339"
runs=""
for scale in $(echo "$scales" | tr ' ' '-'); do
    set -- $(echo "$scale" | tr '-' ' ')
    left=$((centre_x - $2 / 2))
    top=$((centre_y - $3 / 2))
    script="light=12;dark=12;method=2;hscroll=thumbposition:$left;vscroll=thumbposition:$top"
    script="$script;wait=300;screenshot=$work/dialog-$1dpi.png;cancel"
    runs="$runs
    KELVORIN_DPI=$1 '$build/win32/wine-run.sh' '$build/win32/tools/testhost/testhost.exe' \
        --quiet --module '$build/win32/Kelvorin.8bf' --dialog '$script' '$sample'"
done
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "$runs"

convert "$work/dialog-96dpi.png" -size 24x1 xc:white "$work/dialog-192dpi.png" \
    -background white -gravity north +append -strip "$root/docs/dialog-scales.png"
ls -l "$root/docs/dialog-scales.png"
