#!/bin/sh
# Makes, once per machine, a Debian tree: a minbase debootstrap of SUITE from
# Debian's default archive with PACKAGES installed in it (without their
# recommendations), kept in a cache folder outside the source tree and
# entered through tools/in-tree.sh. Nothing of the machine's own system
# changes. A tree made from the same suite and package list is kept; a
# change of either makes it anew. The tree is made beside its place and
# moved there when complete, so a failure leaves no half-made tree. Run as
# root (tools/install-deps.sh runs it so).
#   make-tree.sh TREE SUITE [PACKAGE]...
# TREE is a folder, or a name for the folder of that name in
# $KELVORIN_TREES (default /var/cache/kelvorin).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: make-tree.sh TREE SUITE [PACKAGE]..." >&2; exit 2; }
case $1 in
    */*) tree=$1 ;;
    *) tree=${KELVORIN_TREES:-/var/cache/kelvorin}/$1 ;;
esac
suite=$2
shift 2
packages=$*
mirror=http://deb.debian.org/debian
stamp="debootstrap --variant=minbase $suite $mirror; apt-get install --no-install-recommends $packages"

if [ -f "$tree/.kelvorin-tree" ] && [ "$(cat "$tree/.kelvorin-tree")" = "$stamp" ]; then
    exit 0
fi
echo "make-tree: making the Debian $suite tree in $tree"
new=$tree.new
rm -rf "$new"
trap 'rm -rf "$new"' EXIT
mkdir -p "$(dirname "$tree")"
debootstrap --variant=minbase "$suite" "$new" "$mirror" >"$new.log" 2>&1 ||
    { cat "$new.log" >&2; rm -f "$new.log"; exit 1; }
rm -f "$new.log"
# The tree reaches the archive through the machine's resolver, for its
# packages only.
[ -f /etc/resolv.conf ] && cp -L /etc/resolv.conf "$new/etc/resolv.conf"
"$root/tools/in-tree.sh" "$new" sh -c "
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get install -y -q --no-install-recommends $packages && apt-get clean
" >"$tree.log" 2>&1 || { cat "$tree.log" >&2; exit 1; }
rm -f "$tree.log"
echo "$stamp" >"$new/.kelvorin-tree"
rm -rf "$tree"
mv "$new" "$tree"
trap - EXIT
echo "make-tree: made $tree"
