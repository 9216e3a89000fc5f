"""kelvorin.dask.morvane on a real cluster: `dask scheduler` and two
`dask worker` processes, each started as its own command on loopback,
filter a zarr array on disk larger than each worker's memory limit into
another zarr array, which must equal kelvorin.morvane over the whole image.
The test stops every process it started."""

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import dask.array as da
import numpy as np
import pytest
import zarr
from distributed import Client

import kelvorin
import kelvorin.dask

# Each worker may hold 320 MB; the image is 360 MB.
WORKER_MEMORY = 320 << 20
HEIGHT, WIDTH, CHUNK = 10000, 12000, 1000
SETTINGS = dict(light=4, dark=5, method=2, random_state=(777, 888))


def dask_command(*args):
    """The `dask` command of the Python running the tests, so that the
    workers import the same kelvorin."""
    return [sys.executable, "-m", "dask", *args]


def image_rows(top, bottom):
    """Rows top .. bottom - 1 of the test's image, made alike on demand."""
    y, x = np.mgrid[top:bottom, 0:WIDTH]
    rng = np.random.default_rng(top)
    planes = [((x * (2 + c) + y * (3 + c)) // 5 + (x // 17 + y // 23) % 4 * 50
               + rng.integers(0, 30, x.shape)) % 256 for c in range(3)]
    return np.stack(planes, axis=-1).astype(np.uint8)


@pytest.fixture
def cluster(tmp_path):
    """A scheduler and two workers of 320 MB and one thread each, on
    127.0.0.1, as separate commands; yields a client of it."""
    scheduler_file = tmp_path / "scheduler.json"
    env = dict(os.environ, DASK_DISTRIBUTED__WORKER__DAEMON="False")
    processes = []
    logs = []

    def start(*args):
        log = open(tmp_path / f"process{len(processes)}.log", "w")
        logs.append(log)
        processes.append(subprocess.Popen(dask_command(*args), stdout=log, stderr=subprocess.STDOUT,
                                          env=env, start_new_session=True))

    try:
        start("scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
              "--scheduler-file", str(scheduler_file))
        deadline = time.monotonic() + 60
        while not scheduler_file.exists() and time.monotonic() < deadline:
            time.sleep(0.1)
        for name in ("one", "two"):
            start("worker", "--scheduler-file", str(scheduler_file), "--host", "127.0.0.1",
                  "--nworkers", "1", "--nthreads", "1", "--memory-limit", str(WORKER_MEMORY),
                  "--no-dashboard", "--name", name, "--local-directory", str(tmp_path / name))
        with Client(scheduler_file=str(scheduler_file), timeout=60) as client:
            client.wait_for_workers(2, timeout=60)
            yield client
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        for process in processes:
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        for log in logs:
            log.close()
        for path in sorted(tmp_path.glob("process*.log")):
            sys.stderr.write(f"--- {path.name}\n{path.read_text()[-3000:]}")


def test_a_zarr_array_larger_than_a_worker_filtered_on_a_cluster(cluster, tmp_path):
    source = zarr.open(str(tmp_path / "in.zarr"), mode="w", shape=(HEIGHT, WIDTH, 3),
                       chunks=(CHUNK, CHUNK, 3), dtype=np.uint8)
    for top in range(0, HEIGHT, CHUNK):
        source[top:top + CHUNK] = image_rows(top, top + CHUNK)
    assert source.nbytes > WORKER_MEMORY

    result = kelvorin.dask.morvane(da.from_zarr(str(tmp_path / "in.zarr")), **SETTINGS)
    stored = da.to_zarr(result, str(tmp_path / "out.zarr"), compute=False)
    cluster.compute(stored).result()
    # Each worker process's peak resident memory: VmHWM of its /proc status,
    # read there (a bound method of a path pickles as the path and its name).
    peaks = {w: next(int(line.split()[1]) << 10 for line in status.splitlines()
                     if line.startswith("VmHWM:"))
             for w, status in cluster.run(Path("/proc/self/status").read_text).items()}
    assert len(peaks) == 2 and all(peak < WORKER_MEMORY for peak in peaks.values()), peaks
    print("workers' peak resident memory (MB):", [p >> 20 for p in peaks.values()])

    whole = kelvorin.morvane(source[:], **SETTINGS)
    filtered = zarr.open(str(tmp_path / "out.zarr"), mode="r")
    assert filtered.shape == whole.shape and filtered.chunks == source.chunks
    for top in range(0, HEIGHT, CHUNK):
        np.testing.assert_array_equal(filtered[top:top + CHUNK], whole[top:top + CHUNK])
