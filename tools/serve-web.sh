#!/bin/sh
# Builds the web page (build/web/site, with Debian's emscripten and the npm
# packages that tools/install-deps.sh installs) and serves it on 127.0.0.1
# with the headers that let it use every core; prints the address to open.
#   tools/serve-web.sh [--port N] [--plain]
# --port N: that port (default: any free one); --plain: without the
# isolation headers, as a plain static host serves it (one thread).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}/web
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-emscripten.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target morvane_web >/dev/null
exec node "$root/tools/serve-web.mjs" "$@" "$build/site"
