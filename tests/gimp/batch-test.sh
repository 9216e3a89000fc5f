#!/bin/sh
# The non-interactive runs of morvane-gimp in a real GIMP: one gimp-console
# session, with a fresh profile folder of its own and the plug-in installed
# in it, runs every case of the checker's Script-Fu batch; the checker then
# compares the images GIMP wrote with the library's result, and the
# registration GIMP recorded is checked.
#   batch-test.sh PLUG_IN CHECKER WORK_DIR
set -eu
plugin=$1
check=$2
work=$3
rm -rf "$work"
mkdir -p "$work/profile/plug-ins" "$work/profile/gradients"
cp "$plugin" "$work/profile/plug-ins/"
"$check" prepare "$work"
# No leak report at the plug-in's exit: GTK's and GIMP's own allocations
# that live until then are not ours to free.
if ! GIMP2_DIRECTORY="$work/profile" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    timeout 300 gimp-console-2.10 -i -d -f --batch-interpreter=plug-in-script-fu-eval \
    -b "(load \"$work/cases.scm\")" -b '(gimp-quit 0)' >"$work/gimp.log" 2>&1; then
    cat "$work/gimp.log"
    echo "batch-test: gimp-console failed" >&2
    exit 1
fi
"$check" verify "$work" || { cat "$work/gimp.log"; exit 1; }

# The registration as GIMP recorded it in the profile: the menu entry, the
# image types and the arguments, in order.
registered=$(sed -n '/(proc-def "plug-in-morvane"/,/^$/p' "$work/profile/pluginrc")
for expected in '"_Morvane..."' '(menu-path "<Image>/Filters/Brindlex")' '"RGB*, GRAY*"' \
    '(proc-arg 0 "run-mode"' '(proc-arg 13 "image"' '(proc-arg 16 "drawable"' \
    '(proc-arg 0 "light"' '(proc-arg 0 "dark"' '(proc-arg 0 "method"'; do
    echo "$registered" | grep -qF -- "$expected" ||
        { echo "batch-test: plug-in-morvane is not registered with $expected" >&2; exit 1; }
done
order=$(echo "$registered" | sed -n 's/.*(proc-arg [0-9]* "\([a-z-]*\)".*/\1/p' | tr '\n' ' ')
[ "$order" = "run-mode image drawable light dark method " ] ||
    { echo "batch-test: plug-in-morvane's arguments are $order" >&2; exit 1; }
echo "registration                 ok"
