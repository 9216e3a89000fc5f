"""Test images for the Python module's tests."""

import numpy as np


def sample_image(height, width, channels=3, seed=0):
    """Pixels with areas, edges and grain, so that every iteration changes
    something; (height, width) for channels None."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    planes = []
    for c in range(channels or 1):
        base = (x * (3 + c) + y * (5 - c)) // 7 % 256
        blocks = ((x // 9 + y // 13 + c) % 3) * 60
        grain = rng.integers(0, 40, (height, width))
        planes.append((base + blocks + grain) % 256)
    pixels = np.stack(planes, axis=-1).astype(np.uint8)
    return pixels[:, :, 0] if channels is None else pixels
