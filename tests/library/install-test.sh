#!/bin/sh
# Installs the build into a temporary prefix and builds programs against it:
# with pkg-config (the shared and the static library) and with the CMake
# package (find_package(Kelvorin)); each must run.
#   install-test.sh BUILD_DIR SOURCE_DIR C_COMPILER "EXTRA_FLAGS"
set -eu
build=$1
source=$2
cc=$3
flags=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/kelvorin.h lib/libkelvorin.a lib/libkelvorin.so lib/pkgconfig/kelvorin.pc \
    lib/cmake/Kelvorin/KelvorinConfig.cmake bin/morvane; do
    [ -e "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2086,SC2046
"$cc" $flags "$source/program.c" $(pkg-config --cflags --libs kelvorin) -o "$prefix/shared"
LD_LIBRARY_PATH="$prefix/lib" "$prefix/shared"
static=$(pkg-config --static --libs kelvorin | sed 's/-lkelvorin/-Wl,-Bstatic -lkelvorin -Wl,-Bdynamic/')
# shellcheck disable=SC2086,SC2046
"$cc" $flags "$source/program.c" $(pkg-config --cflags kelvorin) $static -o "$prefix/static"
"$prefix/static"

cmake -S "$source" -B "$prefix/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$prefix/consumer" >/dev/null
"$prefix/consumer/program_shared"
"$prefix/consumer/program_static"
"$prefix/bin/morvane" --version
