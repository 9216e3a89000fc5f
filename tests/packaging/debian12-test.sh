#!/bin/sh
# The Debian 12 packages on a clean Debian 12: the tree debian12 that
# tools/install-deps.sh makes (minbase, with the tools these checks use:
# man-db, gcc, pkg-config and the gegl command), seen through an overlay in
# WORK_DIR so that the tree itself stays clean. apt-get install ./*.deb
# fetches their dependencies from Debian; then each front is used as a user
# uses it, with a home of its own and no XDG_* set: morvane filters a file
# and its man page opens, a C program builds with pkg-config and filters,
# Debian's Python imports kelvorin (as root, writing its byte-code), gegl
# runs kelvorin:morvane and GIMP 2.10 runs plug-in-morvane; the checker
# compares each image written with the library's result. Last, apt-get
# purge of every package leaves the tree as it was before they were
# installed: a listing of it taken before and one taken after are the same.
#   debian12-test.sh DEBS_DIR CHECKER WORK_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=SCRIPTDIR/debian-checks.sh
. "$here/debian-checks.sh"
enter_tree() {
    "$root/tools/in-tree.sh" debian12 --overlay "$work/overlay" --bind "$root/tests/library/install" "$@"
}

# Every path of the tree with its type, mode, owner and link target, and a
# digest of each file's contents, but for the package manager's own
# records, caches and logs, which installing and removing rewrite by
# design.
listing() {
    # shellcheck disable=SC2016
    in_tree sh -c 'skip="-path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/cache -o -path /var/log"
        find / -xdev \( $skip \) -prune -o -printf "%p %y %m %u %g %l\n"
        find / -xdev \( $skip \) -prune -o -type f -exec md5sum {} +' | LC_ALL=C sort
}

# The archive's lists as they are today, in the overlay: a tree made long
# ago names files the archive no longer has. Then the packages'
# dependencies, as their control files give them, from Debian: the tree
# before the packages holds them, so that the listings tell what the
# packages themselves leave.
packages=$(for deb in "$debs"/*.deb; do dpkg-deb -f "$deb" Package; done | tr '\n' ' ')
ours=$(echo "$packages" | sed 's/ *$//; s/ /|/g')
depends=$(for deb in "$debs"/*.deb; do dpkg-deb -f "$deb" Depends | sed 's/, /\n/g'; done |
    grep -Ev "^($ours)( |$)" | sort -u | paste -sd, -)
in_tree sh -c "$apt_get update && $apt_get satisfy '$depends'" >"$work/depends.log" 2>&1 ||
    { cat "$work/depends.log" >&2; fail "the dependencies did not install"; }
grep -E "^(Need to get|After this operation)" "$work/depends.log" || true
listing >"$work/before.txt"

echo "installing $packages"
in_tree sh -c "$apt_get install $debs/*.deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "apt-get install failed"; }

check_morvane

if in_tree man -P cat morvane >"$files/man.txt" 2>&1 && grep -q "SYNOPSIS" "$files/man.txt" &&
    grep -q -- "--light" "$files/man.txt"; then
    report "man morvane" ok
else
    report "man morvane" "$(head -n 3 "$files/man.txt")"
fi

# shellcheck disable=SC2016
if in_tree sh -c 'cc '"$root"'/tests/library/install/program.c $(pkg-config --cflags --libs kelvorin) \
        -o program && ./program' >"$files/program.txt" 2>&1; then
    report "C program with pkg-config" ok
else
    report "C program with pkg-config" "$(cat "$files/program.txt")"
fi

[ -z "$(ls "$debs"/python3-kelvorin_*.deb 2>/dev/null)" ] || check_python

in_tree gegl "$files/in-rgba.png" -o "$files/out-gegl.png" -- kelvorin:morvane light=4 dark=2 method=1 \
    >"$files/gegl.txt" 2>&1 || cat "$files/gegl.txt" >&2
report "gegl -- kelvorin:morvane" "$(compare rgba out-gegl.png 4 2 1)"

cat >"$files/gimp.scm" <<SCM
(if (= (car (gimp-procedural-db-proc-exists "plug-in-morvane")) 1)
    (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "$files/in-rgb.png" "in-rgb.png")))
           (drawable (car (gimp-image-get-active-drawable image))))
      (plug-in-morvane RUN-NONINTERACTIVE image drawable 6 7 2)
      (gimp-file-save RUN-NONINTERACTIVE image drawable "$files/out-gimp.png" "out-gimp.png"))
    (gimp-message "plug-in-morvane is not in the PDB"))
SCM
in_tree timeout 240 gimp-console-2.10 -i -d -f --batch-interpreter=plug-in-script-fu-eval \
    -b "(load \"$files/gimp.scm\")" -b '(gimp-quit 0)' >"$files/gimp.txt" 2>&1 || cat "$files/gimp.txt" >&2
grep "not in the PDB" "$files/gimp.txt" >&2 || true
report "gimp-console-2.10 plug-in-morvane" "$(compare rgb out-gimp.png 6 7 2)"

# shellcheck disable=SC2086
in_tree $apt_get purge $packages >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log" >&2; fail "apt-get purge failed"; }
listing >"$work/after.txt"
if diff "$work/before.txt" "$work/after.txt" >"$work/listing.diff"; then
    report "purge leaves the tree as it was" ok
else
    head -n 40 "$work/listing.diff" >&2
    report "purge leaves the tree as it was" "$(grep -c '^[<>]' "$work/listing.diff") lines differ"
fi

finish
