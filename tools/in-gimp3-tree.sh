#!/bin/sh
# Runs a command inside the Debian 13 tree of tools/make-gimp3-tree.sh
# ($KELVORIN_GIMP3_TREE, default /var/cache/kelvorin/debian13-gimp3), in mount
# and PID namespaces of its own (unshare): the tree gets a /proc of its
# own, the machine's /dev, an empty /tmp, X's socket folder (so that a
# program there can use a display of the machine's) and each folder given
# with --bind, at the same path as outside. None of these mounts is seen
# outside, and every process started inside ends with the command (or
# when this script is sent SIGTERM, SIGINT or SIGHUP). The
# environment inside is PATH, HOME=/root, LANG and DISPLAY; give the
# command others with env. As root: the mounts at the bound folders' own
# paths need it (tools/test.sh runs as root in CI; a user runs it with
# sudo, or the GIMP 3 tests are left out).
#   in-gimp3-tree.sh [--bind DIR]... COMMAND [ARG]...
#   in-gimp3-tree.sh --check      exits 0 when the tree is there and this
#                                 is root
set -eu
tree=${KELVORIN_GIMP3_TREE:-/var/cache/kelvorin/debian13-gimp3}
if [ "${1:-}" = --check ]; then
    [ -x "$tree/usr/bin/gimp-console-3.0" ] && [ "$(id -u)" -eq 0 ]
    exit
fi
[ "$(id -u)" -eq 0 ] || { echo "in-gimp3-tree: run as root" >&2; exit 1; }
binds=""
while [ "${1:-}" = --bind ]; do
    [ -d "$2" ] || { echo "in-gimp3-tree: $2 is no folder" >&2; exit 2; }
    binds="$binds $(cd "$2" && pwd)"
    shift 2
done
[ $# -gt 0 ] || { echo "usage: in-gimp3-tree.sh [--bind DIR]... COMMAND [ARG]..." >&2; exit 2; }
[ -d "$tree/usr" ] || { echo "in-gimp3-tree: no tree at $tree (tools/make-gimp3-tree.sh)" >&2; exit 1; }

# The mounts, made inside the new namespaces before the command starts.
# shellcheck disable=SC2016
setup='
tree=$1 binds=$2
shift 2
mount --make-rprivate /
mount -t proc proc "$tree/proc"
mount --rbind /dev "$tree/dev"
mount -t tmpfs -o mode=1777 tmpfs "$tree/tmp"
if [ -d /tmp/.X11-unix ]; then
    mkdir -p "$tree/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$tree/tmp/.X11-unix"
fi
for dir in $binds; do
    mkdir -p "$tree$dir"
    mount --bind "$dir" "$tree$dir"
done
exec chroot "$tree" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
    HOME=/root LANG=C.UTF-8 ${DISPLAY:+DISPLAY=$DISPLAY} "$@"
'
# unshare waits for the namespace's first process and ignores SIGTERM and
# SIGINT meanwhile; ending that process (SIGKILL, which it cannot ignore)
# ends every process of the namespace. So a signal to this script, or its
# end, ends the command and all it started.
unshare --mount --pid --fork --kill-child sh -c "$setup" in-gimp3-tree "$tree" "$binds" "$@" &
namespace=$!
end_namespace() {
    for first in $(cat "/proc/$namespace/task/$namespace/children" 2>/dev/null); do
        kill -KILL "$first" 2>/dev/null || true
    done
}
trap 'end_namespace; exit 143' TERM
trap 'end_namespace; exit 130' INT
trap 'end_namespace; exit 129' HUP
status=0
wait "$namespace" || status=$?
exit $status
