#!/bin/sh
# kelvorin:morvane in a real GIMP 3.0.4 with its window (gimp-3.0 in the
# Debian 13 tree, under Xvfb, driven with xdotool): the menu entry Filters >
# Brindlex > Morvane... opens the filter's dialog, whose on-canvas preview
# shows the library's result at the defaults and follows the values set in
# the dialog; Cancel leaves the image as it was, and OK merges the filter.
#   gimp3-dialog-test.sh OPERATION CHECKER WORK_DIR
set -eu
op=$1
check=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/gimp3-gui.sh"

mkdir -p "$work.inputs"
"$check" inputs "$work.inputs"
image=$work.inputs/in-rgb.png
gui_start "$image"
gui_wait_shown "filtered not shown, unfiltered shown" "$image" 8 8 1 ||
    gui_fail "the image is not shown one pixel to one"

dialog=$(gui_open_filter) || gui_fail "Filters > Brindlex > Morvane... opens no Morvane dialog"
gui_wait_shown "filtered shown" "$image" 8 8 1 ||
    gui_fail "the canvas does not show the preview at the defaults"
echo "menu entry and preview at the defaults  ok"
# The focus starts three stops before Dark: Light is the one before it,
# and the method follows them.
xdotool windowfocus --sync "$dialog" key Tab Tab Tab shift+Tab
xdotool type 12
xdotool key Tab
xdotool type 12
xdotool key Tab Down
gui_wait_shown "filtered shown" "$image" 12 12 2 ||
    gui_fail "the preview does not follow Light 12, Dark 12, Method 2"
echo "preview of Light 12, Dark 12, Method 2  ok"

# Cancel (the method's list may take the first Escape).
for try in 1 2 3; do
    gui_shown '^Morvane \(kelvorin:morvane\)$' || break
    xdotool windowfocus --sync "$dialog" key Escape
    sleep 0.5
done
gui_shown '^Morvane \(kelvorin:morvane\)$' && gui_fail "the dialog does not close on Escape"
gui_wait_shown "filtered not shown, unfiltered shown" "$image" 12 12 2 ||
    gui_fail "Cancel did not leave the image as it was"
echo "cancel                                   ok"

# Again (a cancelled dialog keeps no values: the defaults), and OK.
dialog=$(gui_open_filter) || gui_fail "the dialog does not open again"
gui_wait_shown "filtered shown" "$image" 8 8 1 ||
    gui_fail "the dialog opened again does not show the defaults' preview"
xdotool windowfocus --sync "$dialog" key alt+o
sleep 1
gui_shown '^Morvane \(kelvorin:morvane\)$' && gui_fail "the dialog does not close on OK"
gui_wait_shown "filtered shown" "$image" 8 8 1 || gui_fail "OK did not apply the filter"
echo "ok                                       ok"
