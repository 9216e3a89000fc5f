#!/bin/sh
# Times morvane-gimp in a real GIMP on a 24-megapixel image (the sample
# photograph scaled to 6000 x 4000), against the command morvane on the
# same file, each at Light 8, Dark 8, Method 1 on every processor:
#   - the non-interactive call, from the call to its return with the image
#     filtered (the plug-in's start, reading the layer, the filter, the
#     shadow buffer's merge with its undo step);
#   - an interactive run under Xvfb, from the key press on OK to the call's
#     return with the image filtered;
#   - the command, from start to the written file, from PNG to PNG and
#     from TIFF to TIFF (decoding and encoding included; a TIFF costs far
#     less of both).
# Release build; prints the figures.
#   tools/gimp-bench.sh [RUNS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
work=$build/gimp-bench
runs=${1:-3}

if [ -z "${MORVANE_BENCH_DISPLAY:-}" ]; then
    "$root/tools/install-deps.sh"
    cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build/release" -j "$(nproc)" --target morvane-gimp morvane >/dev/null
    rm -rf "$work"
    mkdir -p "$work/profile/plug-ins" "$work/profile/gradients"
    cp "$build/release/gimp/morvane-gimp" "$work/profile/plug-ins/"
    convert "$root/samples/coffee.png" -resize '6000x4000!' -strip PNG24:"$work/in.png"
    vips copy "$work/in.png" "$work/in.tif"
    MORVANE_BENCH_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

now() { date +%s.%N; }
elapsed() { echo "$1 $2" | awk '{ printf "%.2f", $2 - $1 }'; }

# Each line GIMP prints, with the time it came.
stamped() {
    while IFS= read -r line; do
        printf '%s %s\n' "$(now)" "$line"
    done
}
# The time of the first line that holds $2 in the stamped log $1.
time_of() { grep -m 1 -- "$2" "$1" | cut -d ' ' -f 1; }

# One batch command: the input loaded, then CALL with image and layer.
batch() {
    echo "(let* ((image (car (file-png-load RUN-NONINTERACTIVE \"$work/in.png\" \"$work/in.png\")))
                 (layer (car (gimp-image-get-active-drawable image))))
            (gimp-message-set-handler CONSOLE)
            (gimp-message \"calling\")
            $1
            (gimp-message \"filtered\")
            (gimp-image-delete image))"
}
echo "24 MP (6000 x 4000, RGB), Light 8, Dark 8, Method 1, $(nproc) processors; seconds"
run=1
while [ "$run" -le "$runs" ]; do
    GIMP2_DIRECTORY="$work/profile" gimp-console-2.10 -i -d -f \
        --batch-interpreter=plug-in-script-fu-eval \
        -b "$(batch '(plug-in-morvane RUN-NONINTERACTIVE image layer 8 8 1)')" \
        -b '(gimp-quit 0)' 2>&1 | stamped >"$work/batch.log"
    batch=$(elapsed "$(time_of "$work/batch.log" calling)" "$(time_of "$work/batch.log" filtered)")

    GIMP2_DIRECTORY="$work/profile" gimp-2.10 -d -f -s \
        --batch-interpreter=plug-in-script-fu-eval \
        -b "$(batch '(plug-in-morvane RUN-INTERACTIVE image layer 8 8 1)')" \
        -b '(gimp-quit 0)' 2>&1 | stamped >"$work/dialog.log" &
    gimp=$!
    dialog=""
    deadline=$(($(date +%s) + 120))
    while [ -z "$dialog" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || { cat "$work/dialog.log"; exit 1; }
        sleep 0.2
        dialog=$(xdotool search --onlyvisible --name '^Morvane$' 2>/dev/null | head -n 1 || true)
    done
    # The preview's first drawing is done before OK is pressed.
    sleep 2
    xdotool windowfocus --sync "$dialog"
    ok=$(now)
    xdotool key alt+o
    wait "$gimp"
    dialog_time=$(elapsed "$ok" "$(time_of "$work/dialog.log" filtered)")

    start=$(now)
    "$build/release/command/morvane" -q "$work/in.png" -o "$work/out-command.png"
    command=$(elapsed "$start" "$(now)")
    start=$(now)
    "$build/release/command/morvane" -q "$work/in.tif" -o "$work/out-command.tif"
    command_tiff=$(elapsed "$start" "$(now)")
    echo "run $run: GIMP non-interactive call $batch; GIMP from OK $dialog_time;" \
        "command PNG $command, TIFF $command_tiff"
    run=$((run + 1))
done
