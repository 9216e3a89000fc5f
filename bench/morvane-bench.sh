#!/bin/sh
# The morvane command against libvips' own copy of the same file (decoding
# and encoding alone), in one sitting, beside the targets:
# - a 24-megapixel photograph (the sample enlarged to 6000 x 4000) as JPEG
#   (quality 90) and PNG, Light 8 Dark 8, methods 1 and 2: the best of three
#   runs of each and its ratio to `vips copy`, the peak memory (maximum
#   resident set) and its ratio to `vips copy`'s;
# - a batch of 64 such JPEG files against `vips copy` of them, one process
#   per processor at once;
# - the peak memory on a 6000 x 24000 JPEG (the photograph six times over)
#   against the 6000 x 4000 one, and on a 30000 x 30000 RGB TIFF (2.7 GB
#   decoded; written as TIFF), with the time of one run of each.
# Prints figures and checks nothing.
#   morvane-bench.sh MORVANE SAMPLE [WORK]
#   MORVANE_BENCH_LARGE=0 leaves out the 30000 x 30000 TIFF (it needs some
#   8 GB of disk beside WORK).
set -eu
morvane=$1
sample=$2
work=${3:-$(mktemp -d)}
large=${MORVANE_BENCH_LARGE:-1}
mkdir -p "$work"
work=$(cd "$work" && pwd)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)

vips resize "$sample" "$work/big.v" 10 >/dev/null
vips crop "$work/big.v" "$work/photo.v" 0 0 6000 4000
vips copy "$work/photo.v" "$work/photo.jpg[Q=90]"
vips copy "$work/photo.v" "$work/photo.png"
vips replicate "$work/photo.v" "$work/tall.v" 1 6
vips copy "$work/tall.v" "$work/tall.jpg[Q=90]"
rm -f "$work/big.v" "$work/photo.v" "$work/tall.v"

# seconds of the best of three runs of a command
best_of_three() {
    best=""
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        best=$(echo "$start $end $best" | awk '{ t = $2 - $1; if ($3 == "" || t < $3) print t; else print $3 }')
    done
    echo "$best"
}

# seconds of one run of a command
once() {
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ print $2 - $1 }'
}

# the maximum resident set of a command, in MB
peak_mb() {
    /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.0f", $1 / 1000 }'
}

ratio() {
    echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'
}

echo "24 MP photograph (6000 x 4000), Light 8 Dark 8; best of 3; $jobs processors"
printf '%-26s %8s %8s %7s %8s %8s %7s\n' "case" "seconds" "/ copy" "target" "peak MB" "/ copy" "target"
for format in jpg png; do
    in=$work/photo.$format
    out=$work/out.$format
    copy=$(best_of_three vips copy "$in" "$out")
    copy_peak=$(peak_mb vips copy "$in" "$out")
    printf '%-26s %8.3f %8s %7s %8s %8s %7s\n' "vips copy, $format" "$copy" "1.00" "" "$copy_peak" "1.00" ""
    for method in 1 2; do
        run=$(best_of_three "$morvane" --quiet --light 8 --dark 8 --method $method "$in" -o "$out")
        peak=$(peak_mb "$morvane" --quiet --light 8 --dark 8 --method $method "$in" -o "$out")
        case $format$method in
            jpg1) target=1.15 peak_target=1.5 ;;
            jpg2) target=1.30 peak_target=1.5 ;;
            png1) target=1.05 peak_target="" ;;
            *) target="" peak_target="" ;;
        esac
        printf '%-26s %8.3f %8s %7s %8s %8s %7s\n' "morvane method $method, $format" "$run" \
            "$(ratio "$run" "$copy")" "$target" "$peak" "$(ratio "$peak" "$copy_peak")" "$peak_target"
    done
done

mkdir -p "$work/batch" "$work/batch-vips" "$work/batch-morvane"
i=0
while [ $i -lt 64 ]; do
    ln "$work/photo.jpg" "$work/batch/photo-$i.jpg"
    i=$((i + 1))
done
copy=$(once sh -c "cd '$work/batch' && ls | xargs -P $jobs -I{} vips copy {} '$work/batch-vips/{}'")
for method in 1 2; do
    rm -f "$work/batch-morvane/"*
    run=$(once "$morvane" --quiet --method $method "$work/batch/"*.jpg --out-dir "$work/batch-morvane")
    target=""
    [ $method -eq 1 ] && target=1.20
    printf '%-26s %8.3f %8s %7s\n' "batch of 64 JPEG, method $method" "$run" "$(ratio "$run" "$copy")" "$target"
done
echo "(the batch's vips copy: $copy s, $jobs processes at once; morvane: one process)"
rm -rf "$work/batch" "$work/batch-vips" "$work/batch-morvane"

echo
echo "Peak memory by image size, method 1, Light 8 Dark 8; one run each"
printf '%-34s %8s %8s %14s %7s\n' "case" "seconds" "peak MB" "ratio" "target"
photo_peak=$(peak_mb "$morvane" --quiet "$work/photo.jpg" -o "$work/out.jpg")
tall_peak=$(peak_mb "$morvane" --quiet "$work/tall.jpg" -o "$work/out.jpg")
tall_time=$(once "$morvane" --quiet "$work/tall.jpg" -o "$work/out.jpg")
printf '%-34s %8s %8s %14s %7s\n' "morvane, 6000 x 4000 JPEG" "" "$photo_peak" "" ""
printf '%-34s %8.3f %8s %14s %7s\n' "morvane, 6000 x 24000 JPEG" "$tall_time" "$tall_peak" \
    "$(ratio "$tall_peak" "$photo_peak") / 24 MP" "1.2"
rm -f "$work/tall.jpg" "$work/out.jpg"

if [ "$large" != 0 ]; then
    vips resize "$sample" "$work/huge.v" 75 >/dev/null
    vips crop "$work/huge.v" "$work/huge.tif" 0 0 30000 30000
    rm -f "$work/huge.v"
    copy_peak=$(peak_mb vips copy "$work/huge.tif" "$work/out.tif")
    copy=$(once vips copy "$work/huge.tif" "$work/out.tif")
    rm -f "$work/out.tif"
    peak=$(peak_mb "$morvane" --quiet "$work/huge.tif" -o "$work/out.tif")
    rm -f "$work/out.tif"
    run=$(once "$morvane" --quiet "$work/huge.tif" -o "$work/out.tif")
    printf '%-34s %8.3f %8s %14s %7s\n' "vips copy, 30000 x 30000 TIFF" "$copy" "$copy_peak" "" ""
    printf '%-34s %8.3f %8s %14s %7s\n' "morvane, 30000 x 30000 TIFF" "$run" "$peak" \
        "$(ratio "$run" "$copy") s / copy" "600 MB"
fi
