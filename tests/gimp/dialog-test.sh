#!/bin/sh
# The dialog of morvane-gimp in a real GIMP under Xvfb: GIMP, with a fresh
# profile folder of its own and the plug-in installed in it, runs the
# checker's Script-Fu (dialog.scm), which calls the plug-in interactively
# twice and then with last values. For each dialog this script waits for
# the window, waits until its preview shows the effect, and closes it: the
# first with Cancel, the second with Method 2 chosen and OK. The checker
# then compares the images GIMP wrote with the library's result.
#   dialog-test.sh PLUG_IN CHECKER WORK_DIR
set -eu
plugin=$1
check=$2
work=$3

rm -rf "$work"
mkdir -p "$work/profile/plug-ins" "$work/profile/gradients"
cp "$plugin" "$work/profile/plug-ins/"
"$check" prepare-dialog "$work"

gimp=""
# A display of the test's own: Xvfb picks a free one and writes its number
# when it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" </dev/null \
    >/dev/null 2>&1 &
xvfb=$!
trap 'kill $gimp $xvfb 2>/dev/null || true' EXIT
tries=0
while ! grep -q '[0-9]' "$work/display" 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "dialog-test: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

fail() {
    echo "dialog-test: $*" >&2
    [ -f "$work/gimp.log" ] && cat "$work/gimp.log" >&2
    exit 1
}

# The id of the visible Morvane dialog, within 60 seconds.
next_dialog() {
    deadline=$(($(date +%s) + 60))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        id=$(xdotool search --onlyvisible --name '^Morvane$' 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$gimp" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

# Waits until the dialog $1 has closed (a later dialog may get its id).
dialog_closed() {
    deadline=$(($(date +%s) + 60))
    while xdotool getwindowname "$1" >/dev/null 2>&1; do
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

# Waits until the dialog $1 shows the preview of Light $2, Dark $3,
# Method $4 (the preview redraws a moment after a change).
wait_preview() {
    deadline=$(($(date +%s) + 30))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        import -window "$1" "$work/shot.png" 2>/dev/null &&
            "$check" find-preview "$work" "$work/shot.png" "$2" "$3" "$4" >"$work/preview.txt" &&
            { cp "$work/shot.png" "$work/dialog-$2-$3-$4.png"; return 0; }
        sleep 0.2
    done
    cat "$work/preview.txt" >&2
    return 1
}

# Sends keys to the dialog $1.
keys() {
    window=$1
    shift
    xdotool windowfocus --sync "$window" key --clearmodifiers "$@"
}

GIMP2_DIRECTORY="$work/profile" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    gimp-2.10 -d -f -s --batch-interpreter=plug-in-script-fu-eval \
    -b "(load \"$work/dialog.scm\")" -b '(gimp-quit 0)' >"$work/gimp.log" 2>&1 &
gimp=$!

first=$(next_dialog) || fail "the first dialog did not open"
wait_preview "$first" 8 8 1 || fail "the first dialog's preview does not show the effect"
keys "$first" Escape
dialog_closed "$first" || fail "the first dialog did not close on Cancel"

second=$(next_dialog) || fail "the second dialog did not open"
wait_preview "$second" 8 8 1 || fail "the second dialog's preview does not show the effect"
keys "$second" alt+2
wait_preview "$second" 8 8 2 || fail "the preview does not follow the method"
keys "$second" alt+o

deadline=$(($(date +%s) + 60))
while kill -0 "$gimp" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "GIMP did not finish the batch"
    sleep 0.2
done
wait "$gimp" || fail "GIMP failed"
gimp=""
"$check" verify-dialog "$work" || fail "the dialog's results differ"
