#!/bin/sh
# The Debian 13 packages in the Debian 13 tree with GIMP 3
# (tools/make-gimp3-tree.sh), seen through an overlay in WORK_DIR so that
# the tree stays as the GEGL operation's tests use it: apt-get install
# ./*.deb fetches their dependencies from Debian. Then, each with a home of
# its own and nothing else set up: morvane filters a file, Debian's Python
# imports kelvorin, GIMP 3's console filters a layer with kelvorin:morvane
# as a merged filter, and GIMP 3's window (under Xvfb, driven with xdotool)
# lists Filters > Brindlex > Morvane..., whose dialog opens, and OK closes
# it. The checker compares each image written with the library's result.
#   debian13-test.sh DEBS_DIR CHECKER WORK_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/debian-checks.sh
. "$here/debian-checks.sh"
overlay=$work/overlay
enter_tree() {
    "$root/tools/in-gimp3-tree.sh" --overlay "$overlay" "$@"
}

# The archive's lists as they are today, in the overlay: a tree made long
# ago names files the archive no longer has.
echo "installing $(for deb in "$debs"/*.deb; do dpkg-deb -f "$deb" Package; done | tr '\n' ' ')"
in_tree sh -c "$apt_get update && $apt_get install $debs/*.deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "apt-get install failed"; }
grep -E "^(Need to get|After this operation)" "$work/install.log" || true

check_morvane
[ -z "$(ls "$debs"/python3-kelvorin_*.deb 2>/dev/null)" ] || check_python

# GIMP 3's console with the profile it makes itself: the operation from
# GEGL's own folder, merged into the layer, the image exported.
cat >"$files/gimp3.py" <<PY
from gi.repository import Gimp, Gio
image = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path("$files/in-rgba.png"))
layer = image.get_layers()[0]
drawable_filter = Gimp.DrawableFilter.new(layer, "kelvorin:morvane", "")
config = drawable_filter.get_config()
config.set_property("light", 5)
config.set_property("dark", 9)
config.set_property("method", "2")
layer.merge_filter(drawable_filter)
procedure = Gimp.get_pdb().lookup_procedure("file-png-export")
config = procedure.create_config()
config.set_property("run-mode", Gimp.RunMode.NONINTERACTIVE)
config.set_property("image", image)
config.set_property("file", Gio.File.new_for_path("$files/out-gimp3.png"))
config.set_property("save-transparent", True)
procedure.run(config)
PY
in_tree timeout 240 gimp-console-3.0 -i -d -f --quit --batch-interpreter=python-fu-eval \
    -b "exec(open('$files/gimp3.py').read())" >"$files/gimp3.txt" 2>&1 || cat "$files/gimp3.txt" >&2
report "gimp-console-3.0 kelvorin:morvane" "$(compare rgba out-gimp3.png 5 9 2)"

# GIMP 3's window with the profile it makes itself.
(
    op=""
    gui_tree="--overlay $overlay"
    work=$work/gui
    # shellcheck source=SCRIPTDIR/../gegl/gimp3-gui.sh disable=SC2034
    . "$root/tests/gegl/gimp3-gui.sh"
    gui_start "$files/in-rgb.png"
    # The welcome dialog of a first start comes with the image window or
    # soon after; the menu is tried again should it come in between.
    close_welcome() {
        for _ in $(seq "$1"); do
            welcome=$(xdotool search --onlyvisible --name '^Welcome to GIMP' 2>/dev/null | head -n 1)
            if [ -n "$welcome" ]; then
                xdotool windowfocus --sync "$welcome" key Escape
                return
            fi
            sleep 0.5
        done
    }
    close_welcome 60
    dialog=$(gui_open_filter) || { close_welcome 1; dialog=$(gui_open_filter); } ||
        gui_fail "Filters > Brindlex > Morvane... opens no Morvane dialog"
    xdotool windowfocus --sync "$dialog" key alt+o
    sleep 1
    ! gui_shown '^Morvane \(kelvorin:morvane\)$' || gui_fail "the dialog does not close on OK"
) >"$work/gui.log" 2>&1 && result=ok || result=$(grep '^gimp3-gui:' "$work/gui.log" || echo failed)
report "GIMP 3 Filters > Brindlex > Morvane..." "$result"

finish
