#!/bin/sh
# The morvane command and the module through the test host under wine give
# the same bytes for the same image, selection and settings: method 1, and
# method 2 from the state the module's full run starts from.
#
# With method 2 every preview the dialog computes draws from the module's
# random source: 8 values a pixel of its region an iteration. The dialog
# scripts below make exactly one method-2 preview before OK: they wait until
# the dialog has painted itself (with method 1, which draws nothing), then
# move the method slider last, after Light and Dark, and press OK at once.
# A repaint computes the preview again, so nothing may cover the dialog in
# between; on the test's own virtual screen nothing does. The preview's
# region, for a document of at most 192 x 192 pixels, is the interior of
# the selection (or of the image). So the full run starts from the load-time state advanced by
# 8 x region pixels x (Light + Dark) values, and morvane is given that state.
#   morvane-same-bytes.sh WINE_RUN TESTHOST MODULE MORVANE SAMPLE WORK
set -eu
wine_run=$1
testhost=$2
module=$3
morvane=$4
sample=$5
work=$6
rm -rf "$work"
mkdir -p "$work"
cd "$work"
# A detailed part of the sample: the cup's rim and the crema.
vips crop "$sample" in.png 230 140 120 90

# base^exponent mod modulus, in the shell's 64-bit arithmetic (every factor
# is below 2^31).
power_mod() {
    base=$(($1 % $3)) exponent=$2 modulus=$3 result=1
    while [ "$exponent" -gt 0 ]; do
        [ $((exponent % 2)) -eq 1 ] && result=$((result * base % modulus))
        base=$((base * base % modulus))
        exponent=$((exponent / 2))
    done
    echo "$result"
}

# The load-time state advanced by $1 values: each word is a multiply-with-
# carry generator, whose state k steps on is multiplier^k x state mod
# (multiplier x 65536 - 1).
state_after() {
    upper_modulus=$((18000 * 65536 - 1))
    lower_modulus=$((30903 * 65536 - 1))
    upper=$(($(power_mod 18000 "$1" $upper_modulus) * 521288629 % upper_modulus))
    lower=$(($(power_mod 30903 "$1" $lower_modulus) * 362436069 % lower_modulus))
    echo "$upper:$lower"
}

status=0
# same NAME DIALOG "TESTHOST OPTIONS" "MORVANE OPTIONS"
same() {
    # shellcheck disable=SC2086
    "$morvane" --quiet $4 in.png -o "$1-command.png"
    # shellcheck disable=SC2086
    if "$wine_run" "$testhost" --module "$module" --quiet --dialog "$2" $3 \
        --expect-image "$1-command.png" in.png "$1-module.png"; then
        echo "same bytes: $1"
    else
        echo "DIFFERENT: $1 (morvane $4; test host --dialog '$2' $3)" >&2
        status=1
    fi
}

interior=$(((120 - 2) * (90 - 2)))
same method1 "ok" "" ""
same method1-light12-dark5 "light=12;dark=5;ok" "" "--light 12 --dark 5"
# The selection: top 10, left 20, bottom 80, right 110.
same method1-selection "light=3;dark=9;ok" "--filter-rect 10,20,80,110" \
    "--light 3 --dark 9 --rect 20,10,90,70"
same method2 "wait=300;light=12;dark=12;method=2;ok" "" \
    "--light 12 --dark 12 --method 2 --random-state $(state_after $((8 * interior * 24)))"
# With the selection the preview's region is the selection's interior.
selection_interior=$(((90 - 2) * (70 - 2)))
same method2-selection "wait=300;light=5;dark=7;method=2;ok" "--filter-rect 10,20,80,110" \
    "--light 5 --dark 7 --method 2 --rect 20,10,90,70
     --random-state $(state_after $((8 * selection_interior * 12)))"

# The check bites: one iteration more on one side is told apart.
"$morvane" --quiet --light 9 in.png -o other.png
if "$wine_run" "$testhost" --module "$module" --quiet --dialog "ok" \
    --expect-image other.png in.png other-module.png >/dev/null 2>&1; then
    echo "the test host took different images for the same" >&2
    status=1
fi
exit $status
