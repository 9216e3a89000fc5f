#!/bin/sh
# lintian on every Debian package: those of Debian 12 with Debian 12's
# lintian here, those of Debian 13 with Debian 13's in the tree
# debian13-build. It fails on an error and on any warning but those that
# docs/packaging.md lists with their reasons (the tags below, shown all
# the same).
#   lintian-test.sh DIST_DIR WORK_DIR
set -eu
dist=$(cd "$1" && pwd)
work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
# CPack's DEB generator writes a postinst and postrm that call ldconfig
# beside the trigger the library's package activates.
allowed="maintscript-calls-ldconfig"

rm -rf "$work"
mkdir -p "$work"
failures=0
check() {
    release=$1
    shift
    [ -n "$(ls "$dist/$release"/*.deb 2>/dev/null)" ] || { echo "lintian-test: no $dist/$release/*.deb" >&2; return 1; }
    # shellcheck disable=SC2016
    "$@" sh -c 'cd "$1" && lintian --tag-display-limit 0 *.deb
        lintian --tag-display-limit 0 --fail-on error,warning --suppress-tags "$2" *.deb >/dev/null' \
        lintian "$dist/$release" "$(echo "$allowed" | tr ' ' ',')" >"$work/$release.txt" 2>&1 ||
        { grep -v "root privileges" "$work/$release.txt" | sed "s|^|$release: |" >&2; return 1; }
    grep -v "root privileges" "$work/$release.txt" | sed "s|^|$release: |"
    echo "$release: $(ls "$dist/$release"/*.deb | wc -l) packages, no error, no warning but $allowed"
}
check deb12 || failures=$((failures + 1))
check deb13 "$root/tools/in-tree.sh" debian13-build --bind "$dist" || failures=$((failures + 1))
[ $failures -eq 0 ]
