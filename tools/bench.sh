#!/bin/sh
# Builds the benchmarks in Release, natively (Google Benchmark, with OpenCV's
# dilate for comparison) and for 32-bit and 64-bit Windows (our timing
# harness, run under wine), runs all three and prints the figures side by
# side with the ratios of the speed targets. Everything but the full run's
# cases is single-threaded; those use 1, 2, 4, 8 and all workers. Then the
# memory table of tools/bench-memory.sh, the morvane command against
# `vips copy` (bench/morvane-bench.sh), the GEGL operation in the gegl
# command against gegl:nop (bench/gegl-bench.sh), and last the web page in
# headless Chromium against the native library (bench/web-bench.sh), and
# the Python module against the library and its Dask front on a cluster of
# worker processes (bench/python-bench.py, bench/dask-bench.py). It checks
# nothing.
#   tools/bench.sh            build dirs under build/ (KELVORIN_BUILD overrides)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
jobs=$(nproc)

"$root/tools/install-deps.sh"

cmake -S "$root" -B "$build/bench-native" -DCMAKE_BUILD_TYPE=Release -DKELVORIN_PYTHON=ON \
    -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build "$build/bench-native" -j "$jobs" --target kelvorin_bench kelvorin_region_bench morvane \
    kelvorin-gegl kelvorin_filter_timing _kelvorin kelvorin_shared >/dev/null
cmake -S "$root" -B "$build/bench-win32" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" >/dev/null
cmake --build "$build/bench-win32" -j "$jobs" --target kelvorin_bench >/dev/null
cmake -S "$root" -B "$build/bench-win64" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake" >/dev/null
cmake --build "$build/bench-win64" -j "$jobs" --target kelvorin_bench >/dev/null

native=$(mktemp)
win32=$(mktemp)
win64=$(mktemp)
trap 'rm -f "$native" "$win32" "$win64"' EXIT
echo "Running natively..." >&2
"$build/bench-native/bench/kelvorin_bench" --benchmark_format=csv 2>/dev/null >"$native"
echo "Running the 32-bit build under wine..." >&2
"$build/bench-win32/wine-run.sh" "$build/bench-win32/bench/kelvorin_bench.exe" 2>/dev/null |
    tr -d '\r' >"$win32"
echo "Running the 64-bit build under wine..." >&2
"$build/bench-win64/wine-run.sh" "$build/bench-win64/bench/kelvorin_bench.exe" 2>/dev/null |
    tr -d '\r' >"$win64"

# All three files are CSV with Google Benchmark's columns: name, iterations,
# real_time, cpu_time, time_unit, ..., label, error_occurred.
awk -F, '
function key(name) { gsub(/"/, "", name); sub(/\/real_time$/, "", name); return name }
function ms(t, unit) { return unit == "ns" ? t / 1e6 : unit == "us" ? t / 1e3 : unit == "s" ? t * 1e3 : t }
FNR == 1 { file++; next }
$1 !~ /^"/ { next }
{
    k = key($1)
    if ($9 == "true" || $3 == 0) { next }
    if (!(k in seen)) { seen[k] = 1; order[++n] = k }
    label = $8; gsub(/"/, "", label)
    if (file == 1) { nat[k] = ms($3, $5); natLabel[k] = label }
    else if (file == 2) { win[k] = ms($3, $5); winLabel[k] = label }
    else { w64[k] = ms($3, $5); w64Label[k] = label }
}
function cell(v) { return v == "" ? "-" : sprintf("%.2f", v) }
function ratio(a, b) { return (a == "" || b == "" || b == 0) ? "-" : sprintf("%.2f", a / b) }
function ratio16(a, b) { return (a == "" || b == "" || b == 0) ? "-" : sprintf("%.3f", a / (16 * b)) }
function best(table, method,    p) {
    p = "method " method " iteration (avx2)"; if (p in table) return p
    p = "method " method " iteration (sse2)"; if (p in table) return p
    return "method " method " iteration (scalar)"
}
END {
    printf "%-36s %12s %12s %12s   %s\n", "case (6000 x 4000 unless noted)", "native ms", "32-bit ms", "64-bit ms", "document (native / 32-bit / 64-bit)"
    for (i = 1; i <= n; i++) {
        k = order[i]
        doc = ""
        if (k ~ /preview/) doc = natLabel[k] " / " winLabel[k] " / " w64Label[k]
        printf "%-36s %12s %12s %12s   %s\n", k, cell(nat[k]), cell(win[k]), cell(w64[k]), doc
    }
    print ""
    printf "%-64s %8s %8s %8s\n", "ratio (target)", "native", "32-bit", "64-bit"
    for (p = 0; p < 3; p++) {
        path = p == 0 ? "avx2" : p == 1 ? "sse2" : "scalar"
        m1 = "method 1 iteration (" path ")"; m2 = "method 2 iteration (" path ")"
        if (!(m1 in nat) && !(m1 in win) && !(m1 in w64)) continue
        printf "%-64s %8s %8s %8s\n", "method 1 / cv::dilate, native (<= 0.85), " path, ratio(nat[m1], nat["cv::dilate 3x3"]), "-", "-"
        printf "%-64s %8s %8s %8s\n", "method 1 / memcpy, 32-bit (<= 1.6), " path, ratio(nat[m1], nat["memcpy"]), ratio(win[m1], win["memcpy"]), ratio(w64[m1], w64["memcpy"])
        printf "%-64s %8s %8s %8s\n", "method 2 / memcpy (<= 5 native, <= 8 32-bit), " path, ratio(nat[m2], nat["memcpy"]), ratio(win[m2], win["memcpy"]), ratio(w64[m2], w64["memcpy"])
    }
    for (m = 1; m <= 2; m++) {
        s = "preview refresh method " m " (1 MP)"; l = "preview refresh method " m " (large)"
        printf "%-64s %8s %8s %8s\n", "preview large / 1 MP, method " m " (about 1)", ratio(nat[l], nat[s]), ratio(win[l], win[s]), ratio(w64[l], w64[s])
    }
    print ""
    printf "%-64s %8s %8s %8s\n", "full run, Light 8 Dark 8, / 16 memcpys (target)", "native", "32-bit", "64-bit"
    for (m = 1; m <= 2; m++) {
        for (w = 1; w <= 5; w++) {
            team = w == 1 ? "1 worker" : w == 2 ? "2 workers" : w == 3 ? "4 workers" : w == 4 ? "8 workers" : "all workers"
            k = "full run method " m " (" team ")"
            target = ""
            if (m == 1 && w == 1) target = " (<= 0.8 32-bit)"
            if (m == 1 && w == 5) target = " (<= 0.12 native, <= 0.25 32-bit)"
            if (m == 2 && w == 5) target = " (<= 0.5 native, <= 1.0 32-bit)"
            printf "%-64s %8s %8s %8s\n", "method " m ", " team target, ratio16(nat[k], nat["memcpy"]), ratio16(win[k], win["memcpy"]), ratio16(w64[k], w64["memcpy"])
        }
        k = "full run method " m " (all workers)"
        printf "%-64s %8s %8s %8s\n", "method " m ", all workers, / 16 cv::dilate, native", ratio16(nat[k], nat["cv::dilate 3x3"]), "-", "-"
    }
    k = "full run method 1 (all workers)"
    print "All workers: " natLabel[k] " natively, " winLabel[k] " in the 32-bit build, " w64Label[k] " in the 64-bit build."
    print ""
    print "The module uses " best(nat, 1) " natively, " best(win, 1) " in the 32-bit build and " best(w64, 1) " in the 64-bit build on this machine."
}' "$native" "$win32" "$win64"

# The library's region call tile by tile against its whole-image run.
echo
echo "The library's region call, one thread, Light 8 Dark 8 (ms):"
"$build/bench-native/bench/kelvorin_region_bench" --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR > 1 { name = $1; gsub(/"|\/real_time/, "", name); label = $8; gsub(/"/, "", label)
                      printf "  %-22s %-28s %9.1f\n", name, label, $3 }'

# The module's peak of host memory and the time from Start to the dialog on
# screen, through the test host under wine.
echo
"$root/tools/bench-memory.sh"
# The morvane command on image files against libvips' own copy of them.
echo ""
echo "The morvane command (Release) against vips copy:"
"$root/bench/morvane-bench.sh" "$build/bench-native/command/morvane" "$root/samples/coffee.png"
# The GEGL operation in the gegl command against gegl:nop in its place.
echo ""
echo "The GEGL operation kelvorin:morvane (Release) in the gegl command:"
"$root/bench/gegl-bench.sh" "$build/bench-native/gegl/kelvorin-gegl.so" "$root/samples/coffee.png"
# The web page: its full run against the native library's, a slider change to
# its preview, and the tab's memory.
echo ""
echo "The web page (headless Chromium) against the native library:"
cmake -S "$root" -B "$build/bench-web" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-emscripten.cmake" >/dev/null
cmake --build "$build/bench-web" -j "$jobs" --target morvane_web >/dev/null
"$root/bench/web-bench.sh" "$build/bench-web/site" "$build/bench-native/bench/kelvorin_filter_timing" \
    "$root/samples/coffee.png"
# The Python module against the C library on the same array, and its Dask
# front from zarr to zarr on a LocalCluster against the whole image plus a
# copy.
echo ""
PYTHONPATH="$build/bench-native/python" /usr/bin/python3 "$root/bench/python-bench.py" \
    "$build/bench-native/library/libkelvorin.so"
echo ""
PYTHONPATH="$build/bench-native/python" /usr/bin/python3 "$root/bench/dask-bench.py" 2>/dev/null
