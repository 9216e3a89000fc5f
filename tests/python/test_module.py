"""kelvorin.morvane on numpy arrays: the same bytes as the morvane command,
views, out and in place, the errors, the GIL, Ctrl-C and refused memory."""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest
from PIL import Image

import kelvorin
from samples import sample_image

INITIAL = (521288629, 362436069)


def options(light=8, dark=8, method=1, rect=None, random_state=None):
    """The command's options for the module's settings."""
    args = ["--light", light, "--dark", dark, "--method", method]
    if rect is not None:
        args += ["--rect", ",".join(map(str, rect))]
    if random_state is not None:
        args += ["--random-state", "%d:%d" % random_state]
    return args


# (shape, channels: None for a 2-D gray array), settings
CASES = [
    ((23, 37), None, dict(method=1)),
    ((23, 37), None, dict(method=2, light=32, dark=0)),
    ((23, 37), 1, dict(method=2)),
    ((23, 37), 2, dict(method=1, light=0, dark=32)),
    ((23, 37), 2, dict(method=2, light=32, dark=32)),
    ((31, 29), 3, dict(method=1, light=32, dark=32)),
    ((31, 29), 3, dict(method=2, light=0, dark=0)),
    ((31, 29), 4, dict(method=1)),
    ((31, 29), 4, dict(method=2, light=5, dark=11)),
    ((1, 1), 3, dict(method=2)),
    ((2, 3), 4, dict(method=1)),
    ((3, 2), None, dict(method=2)),
    ((3, 3), 3, dict(method=2, light=32, dark=32)),
    ((1, 40), 3, dict(method=1)),
    ((97, 1), 2, dict(method=2)),
    ((61, 83), 3, dict(method=2, rect=(10, 7, 40, 30))),
    ((61, 83), 4, dict(method=1, rect=(0, 0, 83, 61))),
    ((61, 83), None, dict(method=2, rect=(5, 50, 3, 11))),
    ((61, 83), 3, dict(method=2, random_state=(12345, 67890))),
    ((61, 83), 2, dict(method=2, light=3, dark=3, random_state=(1, 2), rect=(1, 2, 60, 50))),
]


@pytest.mark.parametrize("shape,channels,settings", CASES)
def test_same_bytes_as_the_command(command_result, shape, channels, settings):
    pixels = sample_image(*shape, channels)
    before = pixels.copy()
    result = kelvorin.morvane(pixels, **settings)
    assert result.shape == pixels.shape and result.dtype == np.uint8
    assert result.flags.c_contiguous
    np.testing.assert_array_equal(result, command_result(pixels, *options(**settings)))
    np.testing.assert_array_equal(pixels, before)


def test_defaults_and_the_initial_random_state(command_result):
    pixels = sample_image(40, 50, 3)
    np.testing.assert_array_equal(kelvorin.morvane(pixels), command_result(pixels))
    np.testing.assert_array_equal(
        kelvorin.morvane(pixels, method=2, random_state=INITIAL),
        kelvorin.morvane(pixels, method=2),
    )
    assert kelvorin.__version__.count(".") == 2


def views():
    """Arrays of every stride (name, array), each viewing a larger buffer."""
    rgb = sample_image(64, 80, 4)[:, :, :3]  # pixels 4 bytes apart
    wide = sample_image(40, 300, 3)
    return [
        ("4-byte pixels", rgb),
        ("rows of a wider image", wide[:, 100:170]),
        ("every other row and column", wide[::2, ::3]),
        ("upside down", wide[::-1]),
        ("mirrored", wide[:, ::-1]),
        ("BGR of RGB", wide[:, :, ::-1]),
        ("Fortran order", np.asfortranarray(wide)),
        ("channels first, transposed", np.ascontiguousarray(wide.transpose(2, 0, 1)).transpose(1, 2, 0)),
        ("one plane of RGB as gray", wide[:, :, 1]),
        ("gray with a last axis of 1", wide[:, :, 1:2]),
        ("transposed gray", sample_image(50, 30, None).T),
        ("alpha and gray of RGBA", sample_image(30, 30, 4)[:, :, 2:]),
    ]


@pytest.mark.parametrize("name,view", views(), ids=[n for n, _ in views()])
def test_views_give_the_bytes_of_their_contiguous_copy(name, view):
    before = view.copy()
    expected = kelvorin.morvane(np.ascontiguousarray(view), method=2, rect=(1, 2, 20, 15))
    np.testing.assert_array_equal(kelvorin.morvane(view, method=2, rect=(1, 2, 20, 15)), expected)
    np.testing.assert_array_equal(view, before)
    out = np.empty_like(view)  # keeps the view's own order
    assert kelvorin.morvane(view, method=2, rect=(1, 2, 20, 15), out=out) is out
    np.testing.assert_array_equal(out, expected)
    in_place = view.copy(order="K")
    kelvorin.morvane(in_place, method=2, rect=(1, 2, 20, 15), out=in_place)
    np.testing.assert_array_equal(in_place, expected)


def test_pillow_images_and_memoryviews():
    pixels = sample_image(30, 40, 3)
    expected = kelvorin.morvane(pixels)
    picture = Image.fromarray(pixels)
    np.testing.assert_array_equal(kelvorin.morvane(np.asarray(picture)), expected)
    np.testing.assert_array_equal(kelvorin.morvane(picture), expected)
    np.testing.assert_array_equal(kelvorin.morvane(memoryview(pixels)), expected)
    buffer = bytearray(pixels.tobytes())
    view = memoryview(buffer).cast("B", pixels.shape)
    assert kelvorin.morvane(view, out=view) is view
    np.testing.assert_array_equal(np.frombuffer(buffer, np.uint8).reshape(pixels.shape), expected)


@pytest.mark.parametrize("channels", [None, 2, 3, 4])
def test_in_place_and_into_out(channels):
    pixels = sample_image(45, 52, channels)
    expected = kelvorin.morvane(pixels, light=6, dark=9, method=2)
    out = np.zeros_like(pixels)
    assert kelvorin.morvane(pixels, 6, 9, 2, out=out) is out
    np.testing.assert_array_equal(out, expected)
    padded = np.zeros((45, 70) + pixels.shape[2:], np.uint8)
    target = padded[:, 9:61]  # rows at a stride of their own
    kelvorin.morvane(pixels, 6, 9, 2, out=target)
    np.testing.assert_array_equal(target, expected)
    assert not padded[:, :9].any() and not padded[:, 61:].any()
    same = pixels.copy()
    assert kelvorin.morvane(same, 6, 9, 2, out=same) is same
    np.testing.assert_array_equal(same, expected)
    # Two views of one array that share no byte are no overlap.
    both = np.concatenate([pixels, pixels], axis=1)
    kelvorin.morvane(both[:, ::2], out=both[:, 1::2])


def errors():
    rgb = sample_image(20, 20, 3)
    base = np.zeros((21, 20, 3), np.uint8)
    read_only = rgb.copy()
    read_only.flags.writeable = False
    return [
        (TypeError, "uint16", dict(image=rgb.astype(np.uint16))),
        (TypeError, "float64", dict(image=rgb.astype(float))),
        (TypeError, "bool", dict(image=rgb > 3)),
        (TypeError, "int64", dict(image=[[1, 2], [3, 4]])),
        (ValueError, "dimensions", dict(image=np.zeros(5, np.uint8))),
        (ValueError, "dimensions", dict(image=np.zeros((4, 4, 3, 1), np.uint8))),
        (ValueError, "channels", dict(image=np.zeros((4, 4, 5), np.uint8))),
        (ValueError, "channels", dict(image=np.zeros((4, 4, 0), np.uint8))),
        (ValueError, "empty", dict(image=np.zeros((0, 4, 3), np.uint8))),
        (ValueError, "empty", dict(image=np.zeros((4, 0), np.uint8))),
        (ValueError, "light", dict(light=33)),
        (ValueError, "light", dict(light=-1)),
        (ValueError, "dark", dict(dark=40)),
        (ValueError, "method", dict(method=0)),
        (ValueError, "method", dict(method=3)),
        (TypeError, "light", dict(light=2.5)),
        (TypeError, "method", dict(method="2")),
        (ValueError, "rect", dict(rect=(0, 0, 21, 20))),
        (ValueError, "rect", dict(rect=(19, 19, 2, 1))),
        (ValueError, "rect", dict(rect=(0, 0, 0, 5))),
        (ValueError, "rect", dict(rect=(-1, 0, 5, 5))),
        (ValueError, "rect", dict(rect=(1, 2, 3))),
        (ValueError, "random_state", dict(random_state=(1, 2, 3))),
        (ValueError, "random_state", dict(random_state=(1 << 32, 0))),
        (ValueError, "random_state", dict(random_state=(0, 0), method=2)),
        (ValueError, "threads", dict(threads=-1)),
        (TypeError, "progress", dict(progress="yes")),
        (ValueError, "shape", dict(out=np.zeros((20, 20, 4), np.uint8))),
        (ValueError, "shape", dict(out=np.zeros((20, 20, 3), np.uint16))),
        (ValueError, "read-only", dict(out=read_only)),
        (ValueError, "overlaps", dict(image=base[:-1], out=base[1:])),
        (ValueError, "read-only", dict(image=read_only, out=read_only)),
    ]


@pytest.mark.parametrize("error,word,arguments", errors())
def test_errors(error, word, arguments):
    arguments = dict(arguments)
    image = arguments.pop("image", sample_image(20, 20, 3))
    before = np.array(image, copy=True)
    with pytest.raises(error, match=word):
        kelvorin.morvane(image, **arguments)
    np.testing.assert_array_equal(np.asarray(image), before)


def test_progress_runs_on_the_calling_thread_to_its_end():
    pixels = sample_image(1500, 1500, 3)
    calls = []
    kelvorin.morvane(pixels, 32, 32, threads=2,
                     progress=lambda done, total: calls.append((done, total, threading.get_ident())))
    assert calls and calls[-1][0] == calls[-1][1]
    assert {c[2] for c in calls} == {threading.get_ident()}
    assert [c[0] for c in calls] == sorted(c[0] for c in calls)


def test_an_exception_of_progress_stops_the_run_and_leaves_the_image():
    pixels = sample_image(800, 800, 4)
    before = pixels.copy()

    def progress(done, total):
        raise LookupError("stop here")

    with pytest.raises(LookupError, match="stop here"):
        kelvorin.morvane(pixels, 32, 32, 2, threads=1, progress=progress, out=pixels)
    np.testing.assert_array_equal(pixels, before)


def test_the_gil_is_released_while_the_run_works():
    pixels = sample_image(2000, 2000, 3)
    counts = [0]
    running = threading.Event()
    stop = threading.Event()

    def count():
        running.set()
        while not stop.is_set():
            counts[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    running.wait()
    try:
        before = counts[0]
        started = time.monotonic()
        kelvorin.morvane(pixels, 32, 32, threads=1)
        seconds = time.monotonic() - started
        during = counts[0] - before
    finally:
        stop.set()
        counter.join()
    # A thread kept from the GIL for the whole run would count nothing in it;
    # given the GIL it counts millions a second.
    assert during > 10000 * seconds, (during, seconds)


SCRIPT = textwrap.dedent(
    """
    import sys, time, zlib
    import numpy as np
    import kelvorin

    pixels = np.random.default_rng(3).integers(0, 256, (6000, 6000, 4), dtype=np.uint8)
    before = zlib.crc32(pixels)

    def progress(done, total):
        if done == 0:
            print("started", flush=True)

    started = time.monotonic()
    try:
        kelvorin.morvane(pixels, 32, 32, 2, threads=1, progress=progress, out=pixels)
        print("completed", time.monotonic() - started)
    except KeyboardInterrupt:
        print("interrupted", zlib.crc32(pixels) == before, flush=True)
    """
)


def test_ctrl_c_stops_a_long_run_with_its_input_intact():
    process = subprocess.Popen([sys.executable, "-c", SCRIPT], stdout=subprocess.PIPE, text=True,
                               env=dict(os.environ))
    try:
        assert process.stdout.readline().strip() == "started"
        time.sleep(0.3)
        sent = time.monotonic()
        process.send_signal(signal.SIGINT)
        line = process.stdout.readline().split()
        stopped = time.monotonic() - sent
        process.wait(timeout=30)
    finally:
        process.kill()
    # The whole run takes minutes on one thread; a stop within seconds is
    # the interrupt's doing.
    assert line == ["interrupted", "True"]
    assert stopped < 10, stopped


MEMORY_SCRIPT = textwrap.dedent(
    """
    import resource, zlib
    import numpy as np
    import kelvorin

    pixels = np.full((6000, 6000, 3), 7, np.uint8)
    pixels[::3, ::5] = 200
    before = zlib.crc32(pixels)
    with open("/proc/self/status") as status:
        size = next(int(l.split()[1]) for l in status if l.startswith("VmSize:")) * 1024
    # Room for a few dozen megabytes more, not for the run's copy of the
    # image in 4 bytes a pixel (144 MB).
    resource.setrlimit(resource.RLIMIT_AS, (size + (48 << 20), resource.RLIM_INFINITY))
    try:
        kelvorin.morvane(pixels, threads=1, out=pixels)
        print("completed")
    except MemoryError:
        print("refused", zlib.crc32(pixels) == before)
    """
)


def test_refused_memory_is_a_memory_error_with_the_image_unchanged():
    result = subprocess.run([sys.executable, "-c", MEMORY_SCRIPT], capture_output=True, text=True,
                            timeout=120)
    assert result.stdout.split() == ["refused", "True"], result.stderr
