#!/bin/sh
# Runs a command inside a Debian tree made by tools/make-tree.sh, in mount
# and PID namespaces of its own (unshare): the tree gets a /proc of its own,
# the machine's /dev, an empty /tmp, X's socket folder (so that a program
# there can use a display of the machine's) and each folder given with
# --bind, at the same path as outside. With --overlay DIR the tree is seen
# through an overlay whose changes all go into DIR (made if missing; a later
# run with the same DIR sees them again) and the tree itself stays as it
# is. None of these mounts is seen outside, and every process started
# inside ends with the command (or when this script is sent SIGTERM, SIGINT
# or SIGHUP). The environment inside is PATH, HOME=/root, LANG and DISPLAY;
# give the command others with env. As root: the mounts need it
# (tools/test.sh runs as root in CI; a user runs it with sudo).
#   in-tree.sh TREE [--overlay DIR] [--bind DIR]... COMMAND [ARG]...
#   in-tree.sh TREE --check    exits 0 when the tree is made and this is root
# TREE is a folder, or a name for the folder of that name in
# $KELVORIN_TREES (default /var/cache/kelvorin).
set -eu
[ $# -gt 0 ] || { echo "usage: in-tree.sh TREE [--overlay DIR] [--bind DIR]... COMMAND [ARG]..." >&2; exit 2; }
case $1 in
    */*) tree=$1 ;;
    *) tree=${KELVORIN_TREES:-/var/cache/kelvorin}/$1 ;;
esac
shift
if [ "${1:-}" = --check ]; then
    [ -f "$tree/.kelvorin-tree" ] && [ "$(id -u)" -eq 0 ]
    exit
fi
[ "$(id -u)" -eq 0 ] || { echo "in-tree: run as root" >&2; exit 1; }
overlay=""
if [ "${1:-}" = --overlay ]; then
    mkdir -p "$2/upper" "$2/work" "$2/root"
    overlay=$(cd "$2" && pwd)
    shift 2
fi
binds=""
while [ "${1:-}" = --bind ]; do
    [ -d "$2" ] || { echo "in-tree: $2 is no folder" >&2; exit 2; }
    binds="$binds $(cd "$2" && pwd)"
    shift 2
done
[ $# -gt 0 ] || { echo "usage: in-tree.sh TREE [--overlay DIR] [--bind DIR]... COMMAND [ARG]..." >&2; exit 2; }
[ -d "$tree/usr" ] || { echo "in-tree: no tree at $tree (tools/make-tree.sh)" >&2; exit 1; }

# The mounts, made inside the new namespaces before the command starts.
# shellcheck disable=SC2016
setup='
tree=$1 overlay=$2 binds=$3
shift 3
mount --make-rprivate /
if [ -n "$overlay" ]; then
    mount -t overlay overlay \
        -o "lowerdir=$tree,upperdir=$overlay/upper,workdir=$overlay/work" "$overlay/root"
    tree=$overlay/root
fi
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
unshare --mount --pid --fork --kill-child sh -c "$setup" in-tree "$tree" "$overlay" "$binds" "$@" &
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
