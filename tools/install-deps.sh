#!/bin/sh
# Installs what building and testing Kelvorin needs on Debian 12, from
# Debian's packages only, and makes the Debian 13 tree with GIMP 3 for the
# GEGL operation's tests (tools/make-gimp3-tree.sh, once per machine). Safe
# to run again: apt-get skips what is there, and a made tree is kept.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
PACKAGES="
cmake make g++ git
g++-mingw-w64-i686 binutils-mingw-w64-i686
g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
wine wine32:i386 wine64 xvfb x11-utils
googletest libbenchmark-dev libopencv-dev libstb-dev
clang libclang-rt-14-dev clang-format clang-tidy cppcheck
imagemagick time
pkg-config libvips-dev libvips-tools
libgimp2.0-dev gimp xdotool
libgegl-dev gegl debootstrap
"
missing=""
for p in $PACKAGES; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if [ -n "$missing" ]; then
    $SUDO dpkg --add-architecture i386
    $SUDO apt-get update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y $missing
fi
$SUDO "$root/tools/make-gimp3-tree.sh"
