#!/bin/sh
# cmake --install of the GEGL operation alone (--component gegl, under a
# DESTDIR of the test's own) puts kelvorin-gegl.so into the folder from
# which GEGL loads its plug-ins, pkg-config's pluginsdir of gegl-0.4, and a
# gegl that has that folder as its path runs it.
#   install-test.sh BUILD_DIR CHECKER WORK_DIR
set -eu
build=$1
check=$2
work=$3
rm -rf "$work"
mkdir -p "$work/cache"
DESTDIR="$work/dest" cmake --install "$build" --component gegl >"$work/install.log"
plugins=$(pkg-config --variable=pluginsdir gegl-0.4)
installed=$work/dest$plugins/kelvorin-gegl.so
[ -f "$installed" ] || { cat "$work/install.log"; echo "install-test: no $installed" >&2; exit 1; }
found=$(find "$work/dest" -type f)
[ "$found" = "$installed" ] || { echo "install-test: installed $found" >&2; exit 1; }
# GEGL_PATH replaces GEGL's own folder: both are given.
"$check" inputs "$work"
XDG_CACHE_HOME="$work/cache" GEGL_PATH="$work/dest$plugins:$plugins" \
    gegl "$work/in-rgb.png" -o "$work/out.png" -- kelvorin:morvane light=3 dark=5 method=2
result=$("$check" compare "$work/in-rgb.png" "$work/out.png" 3 5 2) || true
echo "installed in $plugins: $result"
[ "$result" = ok ]
