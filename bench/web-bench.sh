#!/bin/sh
# The web page's benchmark (bench/web-bench.mjs) on a 24-megapixel
# photograph (the sample enlarged to 6000 x 4000, as an RGBA PNG and a JPEG):
# the full run in the page against the native library, the slider change to
# the new preview, and the tab's memory. Prints figures and checks nothing.
#   web-bench.sh SITE KELVORIN_FILTER_TIMING SAMPLE
set -eu
site=$1
timing=$2
sample=$3
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

vips resize "$sample" "$work/big.v" 10 >/dev/null
vips crop "$work/big.v" "$work/photo.v" 0 0 6000 4000
vips copy "$work/photo.v" "$work/photo.jpg[Q=90]"
# Alpha below 255 keeps the page's image RGBA.
vips bandjoin_const "$work/photo.v" "$work/photo-rgba.png" 200
rm -f "$work/big.v" "$work/photo.v"
node "$root/bench/web-bench.mjs" "$site" "$timing" "$work/photo-rgba.png" "$work/photo.jpg"
