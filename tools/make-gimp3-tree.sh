#!/bin/sh
# Makes, once per machine, the Debian 13 tree in which the GEGL operation's
# tests run GIMP 3.0.4 (tests/gegl/gimp3-test.sh): a minbase debootstrap
# from Debian's default archive with GIMP and its Python bindings, kept in a
# cache folder outside the source tree, $KELVORIN_GIMP3_TREE (default
# /var/cache/kelvorin/debian13-gimp3). Nothing of the machine's own system
# changes: the tree's packages are installed inside it, entered through
# tools/in-gimp3-tree.sh. A tree made from the same package list is kept; a
# change of the list makes it anew. The tree is made beside its place and
# moved there when complete, so a failure leaves no half-made tree. Run as
# root (tools/install-deps.sh runs it so).
#   make-gimp3-tree.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${KELVORIN_GIMP3_TREE:-/var/cache/kelvorin/debian13-gimp3}
suite=trixie
mirror=http://deb.debian.org/debian
packages="gimp python3-gi gir1.2-gimp-3.0 gir1.2-gegl-0.4"
stamp="debootstrap --variant=minbase $suite $mirror; apt-get install --no-install-recommends $packages"

if [ -f "$tree/.kelvorin-tree" ] && [ "$(cat "$tree/.kelvorin-tree")" = "$stamp" ]; then
    exit 0
fi
echo "make-gimp3-tree: making the Debian 13 tree with GIMP 3 in $tree"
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
KELVORIN_GIMP3_TREE=$new "$root/tools/in-gimp3-tree.sh" sh -c "
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get install -y -q --no-install-recommends $packages && apt-get clean
" >"$tree.log" 2>&1 || { cat "$tree.log" >&2; exit 1; }
rm -f "$tree.log"
echo "$stamp" >"$new/.kelvorin-tree"
rm -rf "$tree"
mv "$new" "$tree"
trap - EXIT
echo "make-gimp3-tree: $(KELVORIN_GIMP3_TREE=$tree "$root/tools/in-gimp3-tree.sh" gimp-console-3.0 --version)"
