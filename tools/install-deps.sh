#!/bin/sh
# Installs what building and testing Kelvorin needs on Debian 12, from
# Debian's packages only. Safe to run again: apt-get skips what is there.
set -eu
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
"
missing=""
for p in $PACKAGES; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO dpkg --add-architecture i386
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y $missing
