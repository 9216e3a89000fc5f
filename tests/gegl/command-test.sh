#!/bin/sh
# kelvorin:morvane in GEGL's own gegl command, loaded from a data folder of
# the test's own ($XDG_DATA_HOME/gegl-0.4/plug-ins; GEGL_PATH would replace
# GEGL's own folder): each case filters one of the checker's inputs, with
# GEGL's thread count, chunk size and tile size varied and the input
# cropped first in some, and the checker compares the PNG gegl wrote with
# the library's result.
#   command-test.sh OPERATION CHECKER WORK_DIR
set -eu
op=$1
check=$2
work=$3
rm -rf "$work"
mkdir -p "$work/data/gegl-0.4/plug-ins" "$work/cache"
cp "$op" "$work/data/gegl-0.4/plug-ins/"
"$check" inputs "$work"

failures=0
# run NAME INPUT "THREADS CHUNK TILE" "CROP" LIGHT DARK METHOD PROPERTIES
# CROP is X,Y,W,H or -; PROPERTIES as typed after the operation (- for none).
run() {
    name=$1 input=$2 crop=$4 light=$5 dark=$6 method=$7 properties=$8
    set -- $3
    chain=""
    [ "$crop" = - ] || chain=$(echo "$crop" |
        awk -F, '{ printf "gegl:crop x=%s y=%s width=%s height=%s", $1, $2, $3, $4 }')
    [ "$properties" = - ] && properties=""
    # shellcheck disable=SC2086
    if ! env XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" GEGL_THREADS=$1 \
        GEGL_CHUNK_SIZE=$2 GEGL_TILE_SIZE=$3 \
        gegl "$work/in-$input.png" -o "$work/out-$name.png" -- $chain kelvorin:morvane $properties \
        >"$work/$name.log" 2>&1; then
        echo "$name: gegl failed" >&2
        cat "$work/$name.log" >&2
        failures=$((failures + 1))
        return
    fi
    if [ "$crop" = - ]; then
        result=$("$check" compare "$work/in-$input.png" "$work/out-$name.png" "$light" "$dark" "$method") || true
    else
        result=$("$check" compare "$work/in-$input.png" "$work/out-$name.png" "$light" "$dark" "$method" --crop "$crop") || true
    fi
    printf '%-28s %s\n' "$name" "$result"
    [ "$result" = ok ] || failures=$((failures + 1))
}

#   name                  input  threads chunk tile   crop         L  D  M  properties
run defaults              rgb   "1 1048576 128x64"    -            8  8  1  -
run rgb-method2           rgb   "4 1024 16x16"        -            12 12 2  "light=12 dark=12 method=2"
run rgb-method2-one-thread rgb  "1 300 37x11"         -            12 12 2  "light=12 dark=12 method=2"
run rgba-method2          rgba  "3 500 32x8"          -            8  8  2  "method=2"
run gray-method1          gray  "4 700 13x7"          -            5  9  1  "light=5 dark=9"
run graya-method2         graya "2 400 16x16"         -            6  10 2  "light=6 dark=10 method=2"
run rgb-cropped           rgb   "4 600 16x16"         7,5,40,30    5  3  2  "light=5 dark=3 method=2"
run rgba-cropped          rgba  "1 1048576 128x64"    3,4,30,29    8  8  1  -
run gray-cropped-thin     gray  "3 200 8x8"           11,2,3,35    4  4  1  "light=4 dark=4"
run large-method2         large "4 1048576 128x64"    -            9  7  2  "light=9 dark=7 method=2"
run large-cropped         large "2 1048576 128x64"    13,21,600,500 8 8  1  -

# Deeper inputs: 16 bits a channel (gegl's own PNG of the 8-bit input,
# every value widened) and floating point (converted before the
# operation). The operation works in their 8-bit values, which come back
# exact.
env XDG_CACHE_HOME="$work/cache" gegl "$work/in-rgb.png" -o "$work/in-rgb16.png" -- gegl:nop
run rgb-16-bit            rgb16 "4 1048576 128x64"    -            8  8  2  "method=2"
if env XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" gegl "$work/in-rgba.png" \
    -o "$work/out-rgba-float.png" -- gegl:convert-format "format=R'G'B'A float" \
    kelvorin:morvane light=7 dark=9 >"$work/rgba-float.log" 2>&1; then
    result=$("$check" compare "$work/in-rgba.png" "$work/out-rgba-float.png" 7 9 1) || true
else
    result="gegl failed: $(cat "$work/rgba-float.log")"
fi
printf '%-28s %s\n' rgba-float "$result"
[ "$result" = ok ] || failures=$((failures + 1))

# Zoomed out (-s 0.5), as GIMP's canvas renders below 100 %: with GEGL's
# mipmap rendering, which asks for a level above 0, the same picture as
# rendered at full size and scaled (and not the input's).
for mipmap in 0 1 nop; do
    chain="kelvorin:morvane light=12 dark=12 method=2"
    [ $mipmap = nop ] && chain=gegl:nop
    # shellcheck disable=SC2086
    GEGL_MIPMAP_RENDERING=${mipmap#nop} XDG_DATA_HOME="$work/data" \
        XDG_CACHE_HOME="$work/cache" gegl -s 0.5 "$work/in-large.png" \
        -o "$work/zoomed-$mipmap.png" -- $chain >"$work/zoomed-$mipmap.log" 2>&1 ||
        { cat "$work/zoomed-$mipmap.log" >&2; failures=$((failures + 1)); }
done
if cmp -s "$work/zoomed-0.png" "$work/zoomed-1.png" &&
    ! cmp -s "$work/zoomed-1.png" "$work/zoomed-nop.png"; then
    printf '%-28s %s\n' zoomed-out-mipmap ok
else
    printf '%-28s %s\n' zoomed-out-mipmap "differs from the full-size render scaled"
    failures=$((failures + 1))
fi

echo "$failures failed"
[ $failures -eq 0 ]
