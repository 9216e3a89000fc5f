#!/bin/sh
# Times kelvorin:morvane in GIMP 3.0.4 (gimp-console-3.0 in the Debian 13
# tree of tools/make-gimp3-tree.sh) as a merged filter on a 24-megapixel
# layer (the sample photograph scaled to 6000 x 4000, RGB), from the call to
# merge_filter to its return with the layer filtered, against GIMP's own
# gegl:gaussian-blur of std-dev 2 on the same layer, every processor: for
# each, the fastest, the median and the slowest of RUNS runs (default 5),
# each on a fresh copy of the image. Release build; prints the figures.
#   tools/gimp3-bench.sh [RUNS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVORIN_BUILD:-$root/build}
work=$build/gimp3-bench
runs=${1:-5}

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/release" -j "$(nproc)" --target kelvorin-gegl >/dev/null
rm -rf "$work"
mkdir -p "$work/data/gegl-0.4/plug-ins" "$work/profile" "$work/home" "$work/cache"
cp "$build/release/gegl/kelvorin-gegl.so" "$work/data/gegl-0.4/plug-ins/"
convert "$root/samples/coffee.png" -resize '6000x4000!' -strip PNG24:"$work/in.png"

cat >"$work/bench.py" <<'PY'
import os
import statistics
import time

import gi

gi.require_version("Gimp", "3.0")
from gi.repository import Gimp, Gio  # noqa: E402

work = os.environ["KELVORIN_WORK"]
runs = int(os.environ["KELVORIN_RUNS"])
source = Gimp.file_load(Gimp.RunMode.NONINTERACTIVE, Gio.File.new_for_path(work + "/in.png"))
cases = [
    ("kelvorin:morvane, Light 8, Dark 8, Method 1", "kelvorin:morvane",
     {"light": 8, "dark": 8, "method": "1"}),
    ("kelvorin:morvane, Light 8, Dark 8, Method 2", "kelvorin:morvane",
     {"light": 8, "dark": 8, "method": "2"}),
    ("gegl:gaussian-blur, std-dev 2", "gegl:gaussian-blur", {"std-dev-x": 2.0, "std-dev-y": 2.0}),
]
for label, operation, values in cases:
    seconds = []
    for _ in range(runs):
        image = source.duplicate()
        layer = image.get_layers()[0]
        drawable_filter = Gimp.DrawableFilter.new(layer, operation, "")
        config = drawable_filter.get_config()
        for name, value in values.items():
            config.set_property(name, value)
        start = time.perf_counter()
        layer.merge_filter(drawable_filter)
        seconds.append(time.perf_counter() - start)
        image.delete()
    print("BENCH %-46s %6.2f %6.2f %6.2f" % (label, min(seconds), statistics.median(seconds),
                                            max(seconds)), flush=True)
PY

echo "GIMP 3.0.4, merged filter on a 24 MP layer (6000 x 4000 RGB), $(nproc) processors, $runs runs"
printf '%-52s %6s %6s %6s\n' "filter" "best" "median" "worst"
"$root/tools/in-gimp3-tree.sh" --bind "$work" /usr/bin/env KELVORIN_WORK="$work" \
    KELVORIN_RUNS="$runs" HOME="$work/home" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" GIMP3_DIRECTORY="$work/profile" \
    gimp-console-3.0 -i -d -f --quit --batch-interpreter=python-fu-eval \
    -b "exec(open('$work/bench.py').read())" 2>&1 | sed -n 's/^BENCH //p'
echo "(seconds from the call to merge_filter to its return)"
