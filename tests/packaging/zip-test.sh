#!/bin/sh
# The Windows download holds exactly its four files: the module for 64-bit
# hosts and the one for 32-bit hosts, byte for byte the modules the tests
# under wine ran, and README.txt and LICENSE.txt (the project's licence)
# with Windows' line ends.
#   zip-test.sh ZIP WIN64_MODULE WIN32_MODULE LICENSE
set -eu
zip=$1
win64=$2
win32=$3
licence=$4
fail() {
    echo "zip-test: $*" >&2
    exit 1
}
entries=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
[ "$entries" = "32-bit/Kelvorin.8bf 64-bit/Kelvorin.8bf LICENSE.txt README.txt " ] ||
    fail "the zip holds $entries"
unzip -p "$zip" 64-bit/Kelvorin.8bf | cmp -s - "$win64" || fail "64-bit/Kelvorin.8bf is not $win64"
unzip -p "$zip" 32-bit/Kelvorin.8bf | cmp -s - "$win32" || fail "32-bit/Kelvorin.8bf is not $win32"
unzip -p "$zip" LICENSE.txt | tr -d '\r' | cmp -s - "$licence" || fail "LICENSE.txt is not $licence"
for text in README.txt LICENSE.txt; do
    lines=$(unzip -p "$zip" "$text" | wc -l)
    crlf=$(unzip -p "$zip" "$text" | grep -c "$(printf '\r')\$")
    [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "$text has $crlf of $lines lines ended CR LF"
done
unzip -p "$zip" README.txt | grep -q '64-bit\\Kelvorin.8bf' || fail "README.txt names no 64-bit module"
echo "$(basename "$zip"): $entries ok"
