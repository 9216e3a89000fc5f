#!/bin/sh
# Makes docs/gimp-dialog.png for the README: the dialog of the GIMP plug-in
# morvane-gimp in a real GIMP under Xvfb, its preview on the sample
# photograph, at Light 12, Dark 12 and Method 2 (set as the session's last
# values, which the dialog starts from).
#   tools/gimp-dialog.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
work=$build/gimp-dialog
sample=$root/samples/coffee.png

if [ -z "${MORVANE_DIALOG_DISPLAY:-}" ]; then
    "$root/tools/install-deps.sh"
    cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build/release" -j "$(nproc)" --target morvane-gimp
    rm -rf "$work"
    mkdir -p "$work/profile/plug-ins" "$work/profile/gradients"
    cp "$build/release/gimp/morvane-gimp" "$work/profile/plug-ins/"
    MORVANE_DIALOG_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# The last values: light, dark, method and the preview toggle, four
# little-endian 32-bit integers.
batch="(let* ((image (car (file-png-load RUN-NONINTERACTIVE \"$sample\" \"$sample\")))
              (layer (car (gimp-image-get-active-drawable image))))
         (gimp-procedural-db-set-data \"plug-in-morvane\" 16
                                      #(12 0 0 0 12 0 0 0 2 0 0 0 1 0 0 0))
         (plug-in-morvane RUN-INTERACTIVE image layer 0 0 1)
         (gimp-image-delete image))"
GIMP2_DIRECTORY="$work/profile" gimp-2.10 -d -f -s --batch-interpreter=plug-in-script-fu-eval \
    -b "$batch" -b '(gimp-quit 0)' >"$work/gimp.log" 2>&1 &
gimp=$!

deadline=$(($(date +%s) + 60))
dialog=""
while [ -z "$dialog" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { cat "$work/gimp.log"; exit 1; }
    sleep 0.2
    dialog=$(xdotool search --onlyvisible --name '^Morvane$' 2>/dev/null | head -n 1 || true)
done
# The preview is drawn a moment after each change: settled once two
# screenshots in a row, half a second apart, are the same.
settle() {
    deadline=$(($(date +%s) + 30))
    import -window "$dialog" "$work/last.ppm"
    while :; do
        sleep 0.5
        import -window "$dialog" "$work/shot.ppm"
        cmp -s "$work/shot.ppm" "$work/last.ppm" && return 0
        [ "$(date +%s)" -lt "$deadline" ] || { echo "gimp-dialog: the preview does not settle" >&2; exit 1; }
        mv "$work/shot.ppm" "$work/last.ppm"
    done
}
settle
# The preview opens on the photograph's top-left corner: a drag in it, as a
# user pans, brings the cup's rim and the crema into view.
xdotool mousemove --window "$dialog" 200 200 sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove --window "$dialog" 150 170 sleep 0.2 mousemove --window "$dialog" 20 120 \
    sleep 0.2 mouseup 1
settle
xdotool windowfocus --sync "$dialog" key Escape
wait "$gimp"
convert "$work/shot.ppm" -strip "$root/docs/gimp-dialog.png"
echo "gimp-dialog: wrote docs/gimp-dialog.png"
