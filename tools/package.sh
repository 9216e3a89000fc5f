#!/bin/sh
# Makes what users install, under dist/ ($KELVORIN_DIST):
#   deb12/*.deb                      the Debian 12 packages, built here
#   deb13/*.deb                      the Debian 13 packages, built in the
#                                    Debian 13 tree debian13-build
#   Kelvorin-VERSION-windows.zip     the module for 64-bit and 32-bit hosts
#   kelvorin-web-VERSION.tar.gz      the web page as a site
# each in a build folder of its own under build/ ($KELVORIN_BUILD): the
# Debian packages in package-deb12 and package-deb13, the zip from the
# modules of win64 and win32 and the archive from the page of web, the
# folders that tools/test.sh builds and tests, so that what is packed is
# what was tested. VERSION is the library's (library/kelvorin.h). The
# Debian 13 packages need root and the tree (tools/install-deps.sh makes
# it); the others need what tools/install-deps.sh installs.
#   tools/package.sh [deb12] [deb13] [windows] [web]     (default: all)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
dist=${KELVORIN_DIST:-$root/dist}
jobs=$(nproc)
version=$(cmake -P "$root/cmake/KelvorinVersion.cmake")
# The archives' and changelogs' dates: the last commit's, so that the same
# sources give the same files.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# The Debian packages of the release this runs on, with Debian's build
# flags (hardening included; no debugging information, for no debug
# packages are made), into DIST_DIR (emptied first).
#   debian_packages BUILD_DIR DIST_DIR
debian_packages() {
    cd "$root"
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g \
        dpkg-buildflags --export=sh)"
    python=""
    [ -f "$root/python/CMakeLists.txt" ] && python="-DKELVORIN_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3"
    rm -rf "$2"
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
        -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
        -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" \
        -DKELVORIN_PACKAGES=ON -DKELVORIN_TESTS=OFF -DKELVORIN_WERROR=ON $python \
        -DKELVORIN_DIST_DIR="$2" >"$1.log" 2>&1 || { cat "$1.log" >&2; exit 1; }
    cmake --build "$1" -j "$jobs" --target package >>"$1.log" 2>&1 || { cat "$1.log" >&2; exit 1; }
    echo "package: $(cd "$2" && echo *.deb)"
}

# The Windows module of one bitness, in the test command's build folder.
#   windows_module win32|win64 TOOLCHAIN
windows_module() {
    if [ ! -f "$build/$1/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build/$1" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2" \
            -DKELVORIN_WERROR=ON >/dev/null
    fi
    cmake --build "$build/$1" -j "$jobs" --target Kelvorin >/dev/null
}

if [ "${1:-}" = --debian-here ]; then
    debian_packages "$2" "$3"
    exit 0
fi

parts=${*:-deb12 deb13 windows web}
mkdir -p "$dist" "$build"
for part in $parts; do
    case $part in
        deb12)
            debian_packages "$build/package-deb12" "$dist/deb12" ;;
        deb13)
            # The same, in the Debian 13 tree, with the source, build and
            # dist folders at their paths.
            "$root/tools/in-tree.sh" debian13-build --check ||
                { echo "package: no Debian 13 tree, or not root (tools/install-deps.sh)" >&2; exit 1; }
            mkdir -p "$build/package-deb13" "$dist/deb13"
            "$root/tools/in-tree.sh" debian13-build --bind "$root" --bind "$build" --bind "$dist" \
                /usr/bin/env SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" \
                sh "$root/tools/package.sh" --debian-here "$build/package-deb13" "$dist/deb13" ;;
        windows)
            windows_module win64 toolchain-mingw-x86_64.cmake
            windows_module win32 toolchain-mingw-i686.cmake
            cmake -DWIN64_MODULE="$build/win64/Kelvorin.8bf" -DWIN32_MODULE="$build/win32/Kelvorin.8bf" \
                -DWORK="$build/package-windows" -DOUTPUT="$dist/Kelvorin-$version-windows.zip" \
                -P "$root/packaging/WindowsZip.cmake"
            echo "package: Kelvorin-$version-windows.zip" ;;
        web)
            if [ ! -f "$build/web/CMakeCache.txt" ]; then
                cmake -S "$root" -B "$build/web" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-emscripten.cmake" \
                    -DCMAKE_BUILD_TYPE=Release -DKELVORIN_WERROR=ON >/dev/null
            fi
            cmake --build "$build/web" -j "$jobs" --target morvane_web >/dev/null
            cmake -DSITE="$build/web/site" -DWORK="$build/package-web" \
                -DOUTPUT="$dist/kelvorin-web-$version.tar.gz" -P "$root/packaging/WebSite.cmake"
            echo "package: kelvorin-web-$version.tar.gz" ;;
        *)
            echo "usage: tools/package.sh [deb12] [deb13] [windows] [web]" >&2
            exit 2 ;;
    esac
done
