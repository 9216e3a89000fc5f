"""kelvorin.dask.morvane: lazy, the input's chunks, and the bytes of
kelvorin.morvane over the whole image for every chunking and scheduler."""

import dask
import dask.array as da
import numpy as np
import pytest
from distributed import Client, LocalCluster

import kelvorin
import kelvorin.dask
from samples import sample_image

SETTINGS = [
    dict(light=8, dark=8, method=1),
    dict(light=5, dark=11, method=2, random_state=(12345, 67890)),
    dict(light=32, dark=32, method=2, rect="inset"),
    dict(light=0, dark=0, method=2),
]

# (image shape, channels or None for 2-D gray, chunks)
CHUNKINGS = [
    ((70, 90), 3, (70, 90, 3)),  # one chunk
    ((70, 90), 3, (32, 32, 3)),
    ((70, 90), 4, (7, 5, 4)),  # chunks far smaller than the margin
    ((70, 90), 3, (1, 90, 3)),  # rows
    ((70, 90), 2, (70, 1, 2)),  # columns
    ((70, 90), 3, ((10, 50, 3, 7), (33, 1, 56), (3,))),  # irregular
    ((70, 90), 3, (20, 20, 1)),  # channels in chunks of their own
    ((70, 90), None, (16, 25)),
    ((70, 90), 1, (9, 64, 1)),
    ((1, 1), 3, (1, 1, 3)),
    ((3, 2), 4, (1, 1, 1)),
]


@pytest.mark.parametrize("shape,channels,chunks", CHUNKINGS)
@pytest.mark.parametrize("settings", SETTINGS, ids=["method1", "method2", "rect32", "none"])
def test_every_chunking_gives_the_whole_image(shape, channels, chunks, settings):
    pixels = sample_image(*shape, channels)
    if settings.get("rect") == "inset":
        x, y = min(7, shape[1] - 1), min(3, shape[0] - 1)
        settings = dict(settings, rect=(x, y, shape[1] - x, shape[0] - y))
    array = da.from_array(pixels, chunks=chunks)
    result = kelvorin.dask.morvane(array, **settings)
    assert isinstance(result, da.Array)
    assert result.shape == pixels.shape and result.dtype == np.uint8
    assert result.chunks[:2] == array.chunks[:2]
    computed = result.compute(scheduler="threads")
    np.testing.assert_array_equal(computed, kelvorin.morvane(pixels, **settings))


def test_lazy_until_computed_and_on_the_synchronous_and_process_schedulers():
    pixels = sample_image(120, 100, 3)
    calls = []

    def counted(block):
        if block.size:  # not dask's probe of the function on an empty block
            calls.append(block.shape)
        return block

    source = da.from_array(pixels, chunks=(40, 30, 3)).map_blocks(counted, dtype=np.uint8)
    result = kelvorin.dask.morvane(source, 9, 7, 2)
    assert calls == []
    expected = kelvorin.morvane(pixels, 9, 7, 2)
    np.testing.assert_array_equal(result.compute(scheduler="synchronous"), expected)
    assert calls
    plain = da.from_array(pixels, chunks=(40, 30, 3))
    with dask.config.set(scheduler="processes", num_workers=2):
        np.testing.assert_array_equal(kelvorin.dask.morvane(plain, 9, 7, 2).compute(), expected)


def test_a_local_cluster_of_worker_processes():
    pixels = sample_image(300, 260, 4)
    expected = kelvorin.morvane(pixels, 6, 10, 2, rect=(20, 10, 200, 250))
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        array = da.from_array(pixels, chunks=(64, 48, 4))
        result = kelvorin.dask.morvane(array, 6, 10, 2, rect=(20, 10, 200, 250))
        np.testing.assert_array_equal(client.compute(result).result(), expected)
        assert len(client.scheduler_info()["workers"]) == 2


@pytest.mark.parametrize(
    "error,word,call",
    [
        (TypeError, "uint16", lambda: da.zeros((8, 8, 3), dtype=np.uint16, chunks=4)),
        (ValueError, "channels", lambda: da.zeros((8, 8, 5), dtype=np.uint8, chunks=4)),
        (ValueError, "dimensions", lambda: da.zeros((8,), dtype=np.uint8, chunks=4)),
        (ValueError, "empty", lambda: da.zeros((0, 8, 3), dtype=np.uint8, chunks=4)),
    ],
)
def test_errors_are_raised_at_once(error, word, call):
    with pytest.raises(error, match=word):
        kelvorin.dask.morvane(call())


@pytest.mark.parametrize(
    "word,settings",
    [("light", dict(light=33)), ("method", dict(method=3)), ("rect", dict(rect=(0, 0, 9, 8))),
     ("random_state", dict(random_state=(1, 2, 3)))],
)
def test_settings_errors_are_raised_at_once(word, settings):
    with pytest.raises(ValueError, match=word):
        kelvorin.dask.morvane(da.zeros((8, 8, 3), dtype=np.uint8, chunks=4), **settings)
