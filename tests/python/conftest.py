"""The Python module's tests' fixture: the morvane command of the same build
run on PNG files (KELVORIN_MORVANE)."""

import os
import subprocess

import numpy as np
import pytest
from PIL import Image

# Pillow's modes for the channel counts the module takes.
MODES = {1: "L", 2: "LA", 3: "RGB", 4: "RGBA"}


@pytest.fixture
def command_result(tmp_path):
    """command_result(pixels, *options): what the morvane command makes of
    the pixels written as a PNG, as an array of their shape."""
    command = os.environ.get("KELVORIN_MORVANE")
    if not command:
        pytest.skip("KELVORIN_MORVANE names no morvane command")
    counter = iter(range(1 << 30))

    def run(pixels, *options):
        n = next(counter)
        source, target = tmp_path / f"in{n}.png", tmp_path / f"out{n}.png"
        channels = 1 if pixels.ndim == 2 else pixels.shape[2]
        Image.fromarray(pixels.reshape(pixels.shape[:2]) if channels == 1 else pixels,
                        MODES[channels]).save(source)
        subprocess.run([command, "--quiet", *map(str, options), str(source), "-o", str(target)],
                       check=True)
        return np.asarray(Image.open(target)).reshape(pixels.shape)

    return run
