# shellcheck shell=sh disable=SC2034
# What the Debian 12 and the Debian 13 packages' tests share, sourced by
# debian12-test.sh and debian13-test.sh with their arguments, DEBS_DIR
# CHECKER WORK_DIR: it sets debs (the packages' folder), check (the GEGL
# checker), work (emptied), files (a folder in it holding the checker's
# inputs, into which the fronts write) and root (the source tree). The
# tests define enter_tree, which runs its arguments as a command in their
# tree's overlay.
debs=$(cd "$1" && pwd)
check=$2
work=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/files"
"$check" inputs "$work/files"
files=$(cd "$work/files" && pwd)

# apt-get as the tests run it: unattended, trying a download again when
# the archive does not answer at once.
apt_get="apt-get -q -y -o Acquire::Retries=3"

fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# A command in the tree, as root with a home of its own on the tree's
# empty /tmp and no XDG_* set.
in_tree() {
    # shellcheck disable=SC2016
    enter_tree --bind "$files" --bind "$debs" /usr/bin/env HOME=/tmp/home DEBIAN_FRONTEND=noninteractive \
        sh -c 'mkdir -p "$HOME" && cd "$HOME" && exec "$@"' in-tree "$@"
}

failures=0
# report NAME RESULT: a line of the summary, RESULT "ok" or what went wrong.
report() {
    printf '%-40s %s\n' "$1" "$2"
    [ "$2" = ok ] || failures=$((failures + 1))
}

# compare INPUT OUTPUT LIGHT DARK METHOD: the checker's word on whether
# files/OUTPUT is files/in-INPUT.png as the library filters it.
compare() {
    if [ -f "$files/$2" ]; then
        "$check" compare "$files/in-$1.png" "$files/$2" "$3" "$4" "$5" || true
    else
        echo "no $2"
    fi
}

# morvane filters a file.
check_morvane() {
    in_tree morvane --quiet --light 3 --dark 5 --method 2 "$files/in-rgb.png" \
        -o "$files/out-morvane.png" || true
    report "morvane" "$(compare rgb out-morvane.png 3 5 2)"
}

# Debian's Python imports kelvorin (as root, writing its byte-code), then
# runs one light iteration on a 5 x 5 black image with a red 10 in the
# middle: its eight neighbours rise by one.
check_python() {
    if in_tree python3 -c "import kelvorin" >"$files/python.txt" 2>&1 &&
        in_tree python3 -c "import numpy, kelvorin
pixels = numpy.zeros((5, 5, 3), numpy.uint8)
pixels[2, 2, 0] = 10
result = kelvorin.morvane(pixels, 1, 0, 1)
assert result[1, 1, 0] == 1 and result[3, 3, 0] == 1 and result[2, 2, 0] == 10, result[..., 0]
" >>"$files/python.txt" 2>&1; then
        report "python3 -c 'import kelvorin'" ok
    else
        report "python3 -c 'import kelvorin'" "$(tail -n 3 "$files/python.txt")"
    fi
}

# The summary's last line, and the test's status.
finish() {
    echo "$failures failed"
    [ $failures -eq 0 ]
}
