"""kelvorin.morvane against the C library on the same 24 MP RGB array, both
methods, Light 8 Dark 8, every processor: the library called through ctypes
from the same process (kelvorin_filter_copy into a new array, with no
callbacks, as a C program calls it), the best of five runs each. For
context, sixteen 3 x 3 dilations by scikit-image (one thread; one of them
timed, for scikit-image takes a second or more for each) and by OpenCV's
Python binding (its own threads) on the same array. It checks
nothing.
    python-bench.py LIBKELVORIN.SO      (kelvorin importable: PYTHONPATH)
"""

import ctypes
import sys
import time

import numpy as np

import kelvorin

WIDTH, HEIGHT = 6000, 4000
RUNS = 5


class Image(ctypes.Structure):
    _fields_ = [("pixels", ctypes.c_void_p), ("width", ctypes.c_uint32),
                ("height", ctypes.c_uint32), ("stride", ctypes.c_size_t),
                ("layout", ctypes.c_int)]


class Settings(ctypes.Structure):
    _fields_ = [("light", ctypes.c_int), ("dark", ctypes.c_int), ("method", ctypes.c_int),
                ("workers", ctypes.c_uint), ("upper", ctypes.c_uint32),
                ("lower", ctypes.c_uint32), ("progress", ctypes.c_void_p),
                ("cancel", ctypes.c_void_p), ("user", ctypes.c_void_p)]


def best(run):
    times = []
    for _ in range(RUNS):
        started = time.perf_counter()
        run()
        times.append(time.perf_counter() - started)
    return min(times)


def library_run(library, pixels, method):
    """kelvorin_filter_copy of pixels into a new array, as a C caller makes it."""
    rgb = 2

    def run():
        result = np.empty_like(pixels)
        source = Image(pixels.ctypes.data, WIDTH, HEIGHT, WIDTH * 3, rgb)
        target = Image(result.ctypes.data, WIDTH, HEIGHT, WIDTH * 3, rgb)
        settings = Settings()
        library.kelvorin_settings_init(ctypes.byref(settings))
        settings.method = method
        status = library.kelvorin_filter_copy(ctypes.byref(source), ctypes.byref(target), None,
                                              ctypes.byref(settings))
        assert status == 0, status
        return result

    return run


def main():
    library = ctypes.CDLL(sys.argv[1])
    pixels = np.random.default_rng(1).integers(0, 256, (HEIGHT, WIDTH, 3), dtype=np.uint8)
    print(f"kelvorin.morvane against libkelvorin, {WIDTH} x {HEIGHT} RGB, Light 8 Dark 8, "
          f"every processor, best of {RUNS} (s):")
    print(f"  {'case':<12} {'module':>8} {'library':>8} {'ratio':>6} (target <= 1.05)")
    method1 = None
    for method in (1, 2):
        module = best(lambda: kelvorin.morvane(pixels, method=method))
        anchor = best(library_run(library, pixels, method))
        if method == 1:
            method1 = module
        same = np.array_equal(kelvorin.morvane(pixels, method=method),
                              library_run(library, pixels, method)())
        print(f"  method {method:<5} {module:8.3f} {anchor:8.3f} {module / anchor:6.2f}"
              f"{'' if same else '  (the bytes differ!)'}")

    print("For context, method 1 against sixteen 3 x 3 dilations of the same array:")
    try:
        import cv2

        kernel = np.ones((3, 3), np.uint8)
        opencv = best(lambda: [cv2.dilate(pixels, kernel) for _ in range(16)])
        print(f"  OpenCV {cv2.__version__} ({cv2.getNumThreads()} threads): {opencv:.3f} s, "
              f"ratio {method1 / opencv:.2f}")
    except ImportError:
        print("  OpenCV's Python binding is not installed (python3-opencv)")
    try:
        import skimage
        from skimage.morphology import dilation

        footprint = np.ones((3, 3, 1), bool)
        started = time.perf_counter()
        dilation(pixels, footprint)
        scikit = 16 * (time.perf_counter() - started)  # one timed, sixteen counted
        print(f"  scikit-image {skimage.__version__} (one thread, one dilation timed): "
              f"{scikit:.3f} s, ratio {method1 / scikit:.3f}")
    except ImportError:
        print("  scikit-image is not installed (python3-skimage)")


if __name__ == "__main__":
    main()
