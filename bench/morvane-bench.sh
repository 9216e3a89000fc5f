#!/bin/sh
# The morvane command against libvips' own copy of the same file (decoding
# and encoding alone), on a 24-megapixel photograph (the sample enlarged to
# 6000 x 4000) as JPEG and PNG, Light 8 Dark 8, methods 1 and 2: the best of
# three runs of each, the ratio to `vips copy`, and the peak memory
# (maximum resident set) against the decoded image. Then a batch of 64 such
# JPEG files against `vips copy` of them, one process per processor at
# once. Prints figures and checks nothing.
#   morvane-bench.sh MORVANE SAMPLE [WORK]
set -eu
morvane=$1
sample=$2
work=${3:-$(mktemp -d)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)

vips resize "$sample" "$work/big.v" 10 >/dev/null
vips crop "$work/big.v" "$work/photo.v" 0 0 6000 4000
vips copy "$work/photo.v" "$work/photo.jpg[Q=90]"
vips copy "$work/photo.v" "$work/photo.png"
rm -f "$work/big.v" "$work/photo.v"
decoded_mb=$((6000 * 4000 * 3 / 1000000))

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

# the maximum resident set of a command, in MB
peak_mb() {
    /usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.0f", $1 / 1000 }'
}

printf '%-34s %9s %9s %8s %10s %9s\n' "case (6000 x 4000, 24 MP)" "seconds" "vips copy" "ratio" "peak MB" "/ decoded"
for format in jpg png; do
    in=$work/photo.$format
    out=$work/out.$format
    copy=$(best_of_three vips copy "$in" "$out")
    copy_peak=$(peak_mb vips copy "$in" "$out")
    printf '%-34s %9.3f %9.3f %8s %10s %9.2f\n' "vips copy, $format" "$copy" "$copy" "1.00" \
        "$copy_peak" "$(echo "$copy_peak $decoded_mb" | awk '{ print $1 / $2 }')"
    for method in 1 2; do
        run=$(best_of_three "$morvane" --quiet --light 8 --dark 8 --method $method "$in" -o "$out")
        peak=$(peak_mb "$morvane" --quiet --light 8 --dark 8 --method $method "$in" -o "$out")
        printf '%-34s %9.3f %9.3f %8.2f %10s %9.2f\n' "morvane method $method, $format" "$run" "$copy" \
            "$(echo "$run $copy" | awk '{ print $1 / $2 }')" "$peak" \
            "$(echo "$peak $decoded_mb" | awk '{ print $1 / $2 }')"
    done
done
echo "(decoded image: $decoded_mb MB, 3 bytes a pixel)"

mkdir -p "$work/batch" "$work/batch-vips" "$work/batch-morvane"
i=0
while [ $i -lt 64 ]; do
    ln "$work/photo.jpg" "$work/batch/photo-$i.jpg"
    i=$((i + 1))
done
start=$(date +%s.%N)
(cd "$work/batch" && ls | xargs -P "$jobs" -I{} vips copy {} "$work/batch-vips/{}")
end=$(date +%s.%N)
copy=$(echo "$start $end" | awk '{ print $2 - $1 }')
for method in 1 2; do
    rm -f "$work/batch-morvane/"*
    start=$(date +%s.%N)
    "$morvane" --quiet --method $method "$work/batch/"*.jpg --out-dir "$work/batch-morvane"
    end=$(date +%s.%N)
    run=$(echo "$start $end" | awk '{ print $2 - $1 }')
    printf '%-34s %9.3f %9.3f %8.2f\n' "batch of 64 JPEG, method $method" "$run" "$copy" \
        "$(echo "$run $copy" | awk '{ print $1 / $2 }')"
done
echo "(the batch's vips copy: $jobs processes at once; morvane: one process, $jobs threads)"
