#!/bin/sh
# Installs what building and testing Kelvorin needs on Debian 12, from
# Debian's packages (the Python module's for Debian's own /usr/bin/python3), then the web page's npm packages (web/package-lock.json,
# by npm ci), and makes the Debian 13 tree with GIMP 3 for the GEGL
# operation's tests (tools/make-gimp3-tree.sh, once per machine) and the
# Debian trees of the packages (tools/make-tree.sh). Safe to run
# again: apt-get skips what is there, npm ci runs only when the lock file
# changed since it last ran, and a made tree is kept.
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
help2man dpkg-dev file lintian unzip
emscripten nodejs chromium
python3 python3-dev python3-venv python3-setuptools python3-pybind11 pybind11-dev
python3-numpy python3-pytest python3-pil python3-dask python3-distributed python3-zarr
python3-skimage python3-opencv
"
missing=""
for p in $PACKAGES; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
# Debian's npm, unless the Node.js installed brings its own.
command -v npm >/dev/null 2>&1 || missing="$missing npm"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if [ -n "$missing" ]; then
    $SUDO dpkg --add-architecture i386
    $SUDO apt-get update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y $missing
fi

# The web page's bundler, codec and test driver, as the lock file pins them.
# Playwright's core downloads no browser: the tests drive Debian's chromium.
web=$root/web
stamp=$web/node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ "$web/package-lock.json" -nt "$stamp" ]; then
    (cd "$web" && npm ci --no-audit --no-fund)
fi

# The Debian trees, side by side (each mostly waits on the archive): GIMP 3's,
# a clean Debian 12 with the tools the packages' checks use
# (tests/packaging/debian12-test.sh), and a Debian 13 with what building the
# Debian 13 packages takes (tools/package.sh).
$SUDO "$root/tools/make-gimp3-tree.sh" &
gimp3=$!
$SUDO "$root/tools/make-tree.sh" debian12 bookworm man-db gcc libc6-dev pkg-config gegl &
debian12=$!
$SUDO "$root/tools/make-tree.sh" debian13-build trixie cmake make g++ pkg-config help2man dpkg-dev \
    file lintian libvips-dev libgegl-dev python3-dev pybind11-dev &
debian13=$!
failed=0
for tree in $gimp3 $debian12 $debian13; do
    wait "$tree" || failed=1
done
[ $failed -eq 0 ]
