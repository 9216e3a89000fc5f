#!/bin/sh
# Makes, once per machine, the Debian 13 tree in which the GEGL operation's
# tests run GIMP 3.0.4 (tests/gegl/gimp3-test.sh): a minbase debootstrap
# with GIMP and its Python bindings (tools/make-tree.sh), in
# $KELVORIN_GIMP3_TREE (default /var/cache/kelvorin/debian13-gimp3), entered
# through tools/in-gimp3-tree.sh. A tree made from the same package list is
# kept; a change of the list makes it anew. Run as root
# (tools/install-deps.sh runs it so).
#   make-gimp3-tree.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${KELVORIN_GIMP3_TREE:-/var/cache/kelvorin/debian13-gimp3}
case $tree in
    /*) ;;
    *) tree=$(pwd)/$tree ;;
esac
exec "$root/tools/make-tree.sh" "$tree" trixie gimp python3-gi gir1.2-gimp-3.0 gir1.2-gegl-0.4
