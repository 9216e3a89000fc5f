#!/bin/sh
# kelvorin:morvane loaded by GEGL in the checker's own process, from a
# data folder of the test's own: its registration and its renders against
# the library (kelvorin_gegl_check render).
#   operation-test.sh OPERATION CHECKER WORK_DIR
set -eu
op=$1
check=$2
work=$3
rm -rf "$work"
mkdir -p "$work/data/gegl-0.4/plug-ins"
cp "$op" "$work/data/gegl-0.4/plug-ins/"
mkdir -p "$work/cache"
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$check" render
