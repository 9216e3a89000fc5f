"""kelvorin.dask.morvane from zarr to zarr on a LocalCluster of four
one-thread worker processes on 127.0.0.1: a 12000 x 16000 RGB array in
chunks of 2048 x 2048, Light 8 Dark 8, both methods, against its anchor
measured in the same run, the whole image filtered in memory on four
threads plus a plain zarr-to-zarr copy of the array on the same cluster
(the best of five runs each, the copy's and the filter's runs taking turns;
every run's time is printed, for the cluster's spread), and each worker's
peak resident memory. It checks nothing.
    dask-bench.py [WORK-FOLDER]      (kelvorin importable: PYTHONPATH)
"""

import shutil
import sys
import tempfile
import time
from pathlib import Path

import dask.array as da
import numpy as np
import zarr
from distributed import Client, LocalCluster

import kelvorin
import kelvorin.dask

WIDTH, HEIGHT, CHUNK, WORKERS, RUNS = 12000, 16000, 2048, 4, 5


def rows(top, bottom):
    """Rows of a test image with areas, edges and grain."""
    y, x = np.mgrid[top:bottom, 0:WIDTH]
    rng = np.random.default_rng(top)
    planes = [((x * (2 + c) + y * (3 + c)) // 5 + (x // 17 + y // 23) % 4 * 50
               + rng.integers(0, 30, x.shape)) % 256 for c in range(3)]
    return np.stack(planes, axis=-1).astype(np.uint8)


# A process's /proc status: its VmHWM is the peak resident memory of the
# program it runs (getrusage's ru_maxrss would count the process that
# forked it before its exec).
STATUS = Path("/proc/self/status")


def peak_resident(status):
    """VmHWM of a /proc/PID/status text, in bytes."""
    return next(int(line.split()[1]) << 10 for line in status.splitlines()
                if line.startswith("VmHWM:"))


def timed(run):
    started = time.perf_counter()
    run()
    return time.perf_counter() - started


def main():
    work = Path(tempfile.mkdtemp(prefix="kelvorin-dask-bench-",
                                 dir=sys.argv[1] if len(sys.argv) > 1 else None))
    try:
        source_path, target_path = str(work / "in.zarr"), str(work / "out.zarr")
        source = zarr.open(source_path, mode="w", shape=(HEIGHT, WIDTH, 3),
                           chunks=(CHUNK, CHUNK, 3), dtype=np.uint8)
        for top in range(0, HEIGHT, CHUNK):
            source[top:top + CHUNK] = rows(top, min(top + CHUNK, HEIGHT))
        whole = source[:]

        print(f"kelvorin.dask.morvane, {WIDTH} x {HEIGHT} RGB zarr (chunks {CHUNK} x {CHUNK}) to "
              f"zarr, LocalCluster of {WORKERS} one-thread worker processes, Light 8 Dark 8, "
              f"best of {RUNS} (s):")
        with LocalCluster(n_workers=WORKERS, threads_per_worker=1, processes=True,
                          host="127.0.0.1", dashboard_address=None) as cluster, \
                Client(cluster) as client:

            def store(array):
                client.compute(da.to_zarr(array, target_path, overwrite=True, compute=False)).result()

            # The copy and the filter's runs take turns, so that each meets
            # the same state of the disk's write-back and caches.
            runs = {"copy": lambda: store(da.from_zarr(source_path))}
            for method in (1, 2):
                runs[method] = lambda method=method: store(
                    kelvorin.dask.morvane(da.from_zarr(source_path), method=method))
            times = {name: [] for name in runs}
            for _ in range(RUNS):
                for name, run in runs.items():
                    times[name].append(timed(run))
            copy = min(times["copy"])
            figures = []
            for method in (1, 2):
                runs[method]()
                same = np.array_equal(zarr.open(target_path, mode="r")[:],
                                      kelvorin.morvane(whole, method=method))
                in_memory = min(timed(lambda: kelvorin.morvane(whole, method=method,
                                                               threads=WORKERS))
                                for _ in range(RUNS))
                figures.append((method, times[method], in_memory, same))
            statuses = client.run(STATUS.read_text)
        print(f"  zarr-to-zarr copy on the cluster: {copy:.2f}  (runs: "
              + " ".join(f"{t:.2f}" for t in times["copy"]) + ")")
        print(f"  {'case':<10} {'dask':>7} {'whole':>7} {'anchor':>7} {'ratio':>6} (target <= 1.3)"
              "   dask's runs")
        for method, runs_taken, in_memory, same in figures:
            anchor = in_memory + copy
            filtered = min(runs_taken)
            print(f"  method {method:<3} {filtered:7.2f} {in_memory:7.2f} {anchor:7.2f} "
                  f"{filtered / anchor:6.2f}                  "
                  + " ".join(f"{t:.2f}" for t in runs_taken)
                  + ("" if same else "  (the bytes differ!)"))
        peaks = sorted(peak_resident(status) / (1 << 20) for status in statuses.values())
        print("  each worker's peak resident memory (MB, target <= 1024): "
              + ", ".join(f"{p:.0f}" for p in peaks))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
