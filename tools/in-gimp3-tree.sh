#!/bin/sh
# Runs a command inside the Debian 13 tree of tools/make-gimp3-tree.sh
# ($KELVORIN_GIMP3_TREE, default /var/cache/kelvorin/debian13-gimp3), as
# tools/in-tree.sh does: in namespaces of its own, with /proc, /dev, an
# empty /tmp, X's socket folder and each folder given with --bind at the
# same path as outside; with --overlay DIR, its changes go into DIR and the
# tree stays as it is. As root (tools/test.sh runs as root in CI; a user
# runs it with sudo, or the GIMP 3 tests are left out).
#   in-gimp3-tree.sh [--overlay DIR] [--bind DIR]... COMMAND [ARG]...
#   in-gimp3-tree.sh --check      exits 0 when the tree is there and this
#                                 is root
set -eu
tree=${KELVORIN_GIMP3_TREE:-/var/cache/kelvorin/debian13-gimp3}
if [ "${1:-}" = --check ]; then
    [ -x "$tree/usr/bin/gimp-console-3.0" ] && [ "$(id -u)" -eq 0 ]
    exit
fi
case $tree in
    /*) ;;
    *) tree=$(pwd)/$tree ;;
esac
exec "$(dirname "$0")/in-tree.sh" "$tree" "$@"
