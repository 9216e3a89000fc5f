#!/bin/sh
# Makes docs/gimp3-dialog.png for the README: kelvorin:morvane's dialog in
# GIMP 3.0.4 (gimp-3.0 in the Debian 13 tree, under Xvfb), opened from
# Filters > Brindlex > Morvane... on the sample photograph at 100 %, set to
# Light 12, Dark 12 and Method 2, with the on-canvas preview in split view
# (the original on the right of the line).
#   tools/gimp3-dialog.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
work=$build/gimp3-dialog

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/release" -j "$(nproc)" --target kelvorin-gegl kelvorin_gegl_check >/dev/null
op=$build/release/gegl/kelvorin-gegl.so
check=$build/release/tests/gegl/kelvorin_gegl_check
. "$root/tests/gegl/gimp3-gui.sh"

mkdir -p "$work.image"
cp "$root/samples/coffee.png" "$work.image/coffee.png"
image=$work.image/coffee.png
gui_start "$image"
xdotool windowsize --sync "$gui_main" 1280 700
gui_settle
dialog=$(gui_open_filter) || gui_fail "the dialog did not open"
xdotool windowfocus --sync "$dialog" key Tab Tab Tab shift+Tab
xdotool type 12
xdotool key Tab
xdotool type 12
xdotool key Tab Down
# The dialog over the docks, beside the canvas; a click on Split view (at
# its place in GIMP 3.0.4's dialog).
xdotool windowmove --sync "$dialog" 905 62
xdotool mousemove --window "$dialog" 270 196 click 1 sleep 0.5 mousemove 1275 1015
gui_settle
convert "$work/now.ppm" -crop 1280x700+0+0 +repage -strip "$root/docs/gimp3-dialog.png"
echo "gimp3-dialog: wrote docs/gimp3-dialog.png"
