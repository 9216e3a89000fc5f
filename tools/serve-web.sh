#!/bin/sh
# Builds the web page (build/web/site, with Debian's emscripten and the npm
# packages that tools/install-deps.sh installs) and serves it on 127.0.0.1
# with the headers that let it use every core (those of its _headers file);
# prints the address to open.
#   tools/serve-web.sh [--port N] [--plain] [--site DIR]
# --port N: that port (default: any free one); --plain: without the
# isolation headers, as a plain static host serves it (one thread);
# --site DIR: that folder as it is, built nothing (an unpacked
# kelvorin-web archive, for one).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}/web
site=""
options=""
while [ $# -gt 0 ]; do
    case $1 in
        --site) [ $# -ge 2 ] || { echo "serve-web: --site needs a folder" >&2; exit 2; }
                site=$2; shift 2 ;;
        --port) [ $# -ge 2 ] || { echo "serve-web: --port needs a number" >&2; exit 2; }
                options="$options --port $2"; shift 2 ;;
        --plain) options="$options --plain"; shift ;;
        *) echo "usage: tools/serve-web.sh [--port N] [--plain] [--site DIR]" >&2; exit 2 ;;
    esac
done
if [ -z "$site" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-emscripten.cmake" \
            -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    cmake --build "$build" -j "$(nproc)" --target morvane_web >/dev/null
    site=$build/site
fi
# shellcheck disable=SC2086
exec node "$root/tools/serve-web.mjs" $options "$site"
