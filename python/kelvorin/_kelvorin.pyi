"""libkelvorin's calls on numpy arrays whose rows fit the library."""

from typing import Callable, Optional, Sequence, Tuple

import numpy as np

Rect = Tuple[int, int, int, int]

version: str
RANDOM_INITIAL: Tuple[int, int]

def fits_rows(array: np.ndarray) -> bool: ...
def filter(
    source: np.ndarray,
    destination: Optional[np.ndarray],
    rect: Optional[Rect],
    light: int,
    dark: int,
    method: int,
    random_state: Tuple[int, int],
    threads: int,
    progress: Optional[Callable[[int, int], object]],
) -> None: ...
def region_input(
    width: int, height: int, rect: Optional[Rect], window: Rect, light: int, dark: int
) -> Rect: ...
def filter_regions(
    width: int,
    height: int,
    rect: Optional[Rect],
    light: int,
    dark: int,
    method: int,
    random_state: Tuple[int, int],
    pieces: Sequence[Tuple[np.ndarray, int, int, np.ndarray, int, int]],
) -> None: ...
