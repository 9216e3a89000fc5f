"""The checks of the settings and images that both fronts take, each
failure a TypeError or ValueError that names what was wrong."""

import operator
from typing import Any, NamedTuple, Optional, Sequence, Tuple

import numpy as np

from . import _kelvorin

MAX_ITERATIONS = 32
_WORD = 1 << 32

Rect = Tuple[int, int, int, int]


class Settings(NamedTuple):
    """The effect's settings, checked."""

    light: int
    dark: int
    method: int
    random_state: Tuple[int, int]

    @property
    def margin(self) -> int:
        """How far a pixel's result reaches into the input around it."""
        return self.light + self.dark


def _integer(value: Any, name: str) -> int:
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(
            f"{name} must be an integer, not {type(value).__name__}"
        ) from None


def check_settings(light: Any, dark: Any, method: Any, random_state: Any) -> Settings:
    """The settings as integers; ValueError names one out of range."""
    values = {}
    for name, value in (("light", light), ("dark", dark)):
        count = _integer(value, name)
        if not 0 <= count <= MAX_ITERATIONS:
            raise ValueError(f"{name} must be from 0 to {MAX_ITERATIONS}, not {count}")
        values[name] = count
    method = _integer(method, "method")
    if method not in (1, 2):
        raise ValueError(f"method must be 1 or 2, not {method}")
    return Settings(values["light"], values["dark"], method, check_random_state(random_state))


def check_random_state(random_state: Any) -> Tuple[int, int]:
    """(upper, lower), two 32-bit words; None is the module's initial state."""
    if random_state is None:
        return tuple(_kelvorin.RANDOM_INITIAL)
    try:
        upper, lower = random_state
        words = (operator.index(upper), operator.index(lower))
    except (TypeError, ValueError):
        raise ValueError(
            f"random_state must be two 32-bit words (upper, lower), not {random_state!r}"
        ) from None
    if not all(0 <= word < _WORD for word in words):
        raise ValueError(f"random_state's words must be from 0 to {_WORD - 1}, not {words}")
    return words


def check_threads(threads: Any) -> int:
    """A thread count, 0 for one per processor; the library takes at most
    what it can use."""
    count = _integer(threads, "threads")
    if count < 0:
        raise ValueError(f"threads must be 0 (one per processor) or more, not {count}")
    return min(count, _WORD - 1)


def check_rect(rect: Optional[Sequence[int]], width: int, height: int) -> Optional[Rect]:
    """(x, y, width, height) inside a width x height image, or None."""
    if rect is None:
        return None
    try:
        x, y, w, h = (operator.index(value) for value in rect)
    except (TypeError, ValueError):
        raise ValueError(f"rect must be four integers (x, y, width, height), not {rect!r}") from None
    if w < 1 or h < 1 or x < 0 or y < 0 or x + w > width or y + h > height:
        raise ValueError(
            f"rect {(x, y, w, h)} is empty or does not lie inside the {width} x {height} image"
        )
    return (x, y, w, h)


def check_pixels(shape: Tuple[int, ...], dtype: Any) -> None:
    """An image's dtype and shape: uint8, (H, W) or (H, W, 1 to 4), not empty."""
    if np.dtype(dtype) != np.uint8:
        raise TypeError(f"the image's dtype must be uint8, not {np.dtype(dtype)}")
    if len(shape) not in (2, 3):
        raise ValueError(
            f"the image must have the shape (height, width) or (height, width, channels), "
            f"not {len(shape)} dimensions {tuple(shape)}"
        )
    if len(shape) == 3 and not 1 <= shape[2] <= 4:
        raise ValueError(
            f"the image must have 1 (gray), 2 (gray, alpha), 3 (RGB) or 4 (RGBA) channels, "
            f"not {shape[2]}"
        )
    if shape[0] == 0 or shape[1] == 0:
        raise ValueError(f"the image is empty: {shape[1]} x {shape[0]} pixels")
    if shape[0] >= _WORD or shape[1] >= _WORD:
        raise ValueError(f"the image is larger than {_WORD - 1} pixels on a side")
