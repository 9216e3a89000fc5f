#!/bin/sh
# The Python package installed as its users install it, each in a folder of
# the test's own, then imported from there by a Python with no path of the
# build tree, filtering against the build's own module:
#   - pip: a venv with Debian's packages (--system-site-packages) and
#     `pip install --no-build-isolation SOURCE/python`, nothing downloaded;
#   - CMake: `cmake --install BUILD --component python` under a prefix of
#     the test's own, into the build's KELVORIN_PYTHON_DIR there.
#   install-test.sh PYTHON SOURCE BUILD WORK
set -eu
python=$1
source=$2
build=$3
work=$4
rm -rf "$work"
mkdir -p "$work"

check='
import sys, numpy as np, kelvorin, kelvorin.dask, dask.array as da
where = sys.argv[1]
assert kelvorin.__file__.startswith(where), (kelvorin.__file__, where)
pixels = np.arange(40 * 30 * 3, dtype=np.uint32).reshape(40, 30, 3).astype(np.uint8)
result = kelvorin.morvane(pixels, 5, 7, 2)
np.save(sys.argv[2], result)
lazy = kelvorin.dask.morvane(da.from_array(pixels, chunks=(9, 11, 3)), 5, 7, 2)
assert (lazy.compute() == result).all()
print("kelvorin", kelvorin.__version__, "from", kelvorin.__file__)
'

echo "install-test: pip into a venv"
"$python" -m venv --system-site-packages "$work/venv"
KELVORIN_PYTHON_BUILD=$work/pip-build "$work/venv/bin/pip" install --no-build-isolation \
    --no-index --disable-pip-version-check --quiet "$source/python"
(cd "$work" && PYTHONDONTWRITEBYTECODE=1 "$work/venv/bin/python" -c "$check" "$work/venv" "$work/pip.npy")
if [ -e "$source/python/build" ] || [ -n "$(find "$source/python" -name '*.egg-info')" ]; then
    echo "install-test: the pip build wrote into the sources" >&2
    exit 1
fi

echo "install-test: cmake --install --component python"
cmake --install "$build" --component python --prefix "$work/usr" >/dev/null
package=$(find "$work/usr" -path '*/kelvorin/__init__.py')
site=$(dirname "$(dirname "$package")")
for file in __init__.py dask.py py.typed _kelvorin.pyi; do
    if [ ! -f "$site/kelvorin/$file" ]; then
        echo "install-test: $file is not installed" >&2
        exit 1
    fi
done
(cd "$work" && PYTHONDONTWRITEBYTECODE=1 PYTHONPATH=$site "$python" -c "$check" "$site" "$work/cmake.npy")

# Both installs and the build's own module give the same bytes.
PYTHONPATH=$build/python PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import sys, numpy as np, kelvorin
pixels = np.arange(40 * 30 * 3, dtype=np.uint32).reshape(40, 30, 3).astype(np.uint8)
expected = kelvorin.morvane(pixels, 5, 7, 2)
for path in sys.argv[1:]:
    assert (np.load(path) == expected).all(), path
' "$work/pip.npy" "$work/cmake.npy"
rm -rf "$work"
echo "install-test: ok"
