#!/bin/sh
# Builds the module and the test host in Release for 32-bit and 64-bit
# Windows and runs the whole filter (read pass, dialog, OK, full run at
# Light 8 Dark 8, write pass) under wine and Xvfb on generated documents of
# several sizes. For each it prints the result, the module's peak of host
# blocks held at once as a multiple of one 4-byte copy of the document
# (width x height x 4 bytes) and the time from the Start call to the dialog
# on screen, with the part of it until the read pass's last progress report
# (for 24 MP the medians of three runs). It checks nothing.
#
#   tools/bench-memory.sh              the sizes below
#   tools/bench-memory.sh BUILD WxH..  only these sizes, BUILD win32 or win64
#
# The test host keeps its own copy of the document, 3 bytes a pixel, beside
# the module's blocks; the largest 64-bit sizes need that much more free
# memory (a 33,000 x 33,000 document: 3.3 GB for the host, 4.4 GB for the
# module's copy). 64-bit sizes that the machine's free memory cannot hold
# (9 bytes a pixel) are skipped.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
build=${KELVORIN_BUILD:-$root/build}

if [ $# -gt 0 ]; then
    builds=$1
    shift
    sizes="$*"
else
    builds="win32 win64"
    sizes=
fi
sizes_win32=${sizes:-"6000x4000 8000x8000 9000x9000 10000x10000 12000x12000 13000x13000 14000x14000 16000x16000"}
sizes_win64=${sizes:-"6000x4000 12000x12000 32768x32767 33000x33000 40000x40000"}

for windows in $builds; do
    case $windows in
        win32) toolchain=i686 ;;
        win64) toolchain=x86_64 ;;
        *) echo "bench-memory.sh: BUILD is win32 or win64" >&2; exit 2 ;;
    esac
    cmake -S "$root" -B "$build/bench-$windows" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$toolchain.cmake" >/dev/null
    cmake --build "$build/bench-$windows" -j 8 --target Kelvorin testhost >/dev/null
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT

# One run: prints "BUILD SIZE" and the test host's report lines.
run() {
    windows=$1
    size=$2
    dir=$build/bench-$windows
    width=${size%x*}
    height=${size#*x}
    # The host's copy (3 bytes a pixel), the module's one copy and its
    # scratch (at most 1.25 copies), and slack.
    need_kb=$((width * height * 9 / 1024))
    free_kb=$(awk '/MemAvailable/ { print $2 }' /proc/meminfo)
    if [ "$windows" = win64 ] && [ "$need_kb" -gt "$free_kb" ]; then
        echo "run $windows $size skipped: $((need_kb / 1048576)) GB needed, $((free_kb / 1048576)) GB free"
        return
    fi
    echo "run $windows $size"
    "$dir/wine-run.sh" "$dir/tools/testhost/testhost.exe" --module "$dir/Kelvorin.8bf" --quiet \
        --generate "$size" --tile 1024x1024 --dialog ok --report-memory --report-dialog-time \
        2>&1 | tr -d '\r' | grep -E '^(memory|start-to-dialog|testhost)' || true
}

echo "Running the filter under wine..." >&2
for windows in $builds; do
    "$build/bench-$windows/wine-run.sh" wineboot -i >/dev/null 2>&1 || true
    eval "list=\$sizes_$windows"
    for size in $list; do
        run "$windows" "$size"
        if [ "$size" = 6000x4000 ]; then
            run "$windows" "$size"
            run "$windows" "$size"
        fi
    done
done >"$log" 2>&1

# The wine prefix's first start and Xvfb are outside the figures.
awk '
/^run / { build = $2; size = $3; if ($4 == "skipped:") skipped[build " " size] = $0; key = build " " size; if (!(key in seen)) { seen[key] = 1; order[++n] = key } next }
/^memory:/ {
    key = build " " size
    for (i = 1; i <= NF; i++) {
        if ($i == "result") result[key] = $(i + 1)
        if ($i == "peak") peak[key] = $(i + 1)
        if ($i == "x" && $(i + 1) == "one") copies[key] = $(i - 1)
    }
    sub(/,$/, "", result[key])
    next
}
/^start-to-dialog:/ { times[key] = times[key] " " $2; reads[key] = reads[key] " " $15; next }
/^testhost:/ { if (!(key in error)) error[key] = $0; next }
function median(list, k,    a, m, i, j, t) {
    m = split(list, a, " ")
    for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return m == 0 ? "-" : a[int((m + 1) / 2)]
}
END {
    printf "%-6s %-12s %9s %7s %16s %10s %18s %14s\n", "build", "document", "MP", "result", "peak bytes", "x 1 copy", "Start to dialog ms", "read pass ms"
    for (i = 1; i <= n; i++) {
        key = order[i]
        split(key, part, " ")
        split(part[2], wh, "x")
        mp = sprintf("%.1f", wh[1] * wh[2] / 1e6)
        if (key in skipped) { printf "%-6s %-12s %9s %s\n", part[1], part[2], mp, "skipped (not enough free memory)"; continue }
        printf "%-6s %-12s %9s %7s %16s %10s %18s %14s\n", part[1], part[2], mp, (key in result) ? result[key] : "none", (key in peak) ? peak[key] : "-", (key in copies) ? copies[key] : "-", median(times[key]), median(reads[key])
    }
}' "$log"
