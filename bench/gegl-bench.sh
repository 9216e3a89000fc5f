#!/bin/sh
# kelvorin:morvane in GEGL's gegl command against the same command with
# gegl:nop in its place (decoding, GEGL's buffers and encoding alone), on a
# 24-megapixel photograph (the sample enlarged to 6000 x 4000) from JPEG to
# PNG, Light 8 Dark 8, methods 1 and 2: the best of three runs of each, the
# ratio to gegl:nop, and the peak memory (maximum resident set) of each.
# Prints figures and checks nothing.
#   gegl-bench.sh OPERATION SAMPLE [WORK]
set -eu
op=$1
sample=$2
work=${3:-$(mktemp -d)}
mkdir -p "$work/data/gegl-0.4/plug-ins" "$work/cache"
trap 'rm -rf "$work"' EXIT
cp "$op" "$work/data/gegl-0.4/plug-ins/"

vips resize "$sample" "$work/big.v" 10 >/dev/null
vips crop "$work/big.v" "$work/photo.v" 0 0 6000 4000
vips copy "$work/photo.v" "$work/photo.jpg[Q=90]"
rm -f "$work/big.v" "$work/photo.v"

# gegl on the photograph with the chain given
run_gegl() {
    env XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
        gegl "$work/photo.jpg" -o "$work/out.png" -- "$@"
}

# seconds of the best of three runs of a command
best_of_three() {
    best=""
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        best=$(echo "$start $end $best" | awk '{ t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3 }')
    done
    echo "$best"
}

# the maximum resident set of gegl with the chain given, in MB
peak_mb() {
    /usr/bin/time -f "%M" env XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
        gegl "$work/photo.jpg" -o "$work/out.png" -- "$@" 2>&1 >/dev/null |
        tail -1 | awk '{ printf "%.0f", $1 / 1000 }'
}

echo "gegl, 6000 x 4000 JPEG (quality 90) to PNG, $(nproc) processors"
printf '%-36s %9s %9s %10s\n' "chain" "seconds" "/ nop" "peak MB"
nop=$(best_of_three run_gegl gegl:nop)
printf '%-36s %9.3f %9s %10s\n' "gegl:nop" "$nop" "1.00" "$(peak_mb gegl:nop)"
for method in 1 2; do
    chain="kelvorin:morvane light=8 dark=8 method=$method"
    # shellcheck disable=SC2086
    seconds=$(best_of_three run_gegl $chain)
    # shellcheck disable=SC2086
    printf '%-36s %9.3f %9.2f %10s\n' "$chain" "$seconds" \
        "$(echo "$seconds $nop" | awk '{ print $1 / $2 }')" "$(peak_mb $chain)"
done
