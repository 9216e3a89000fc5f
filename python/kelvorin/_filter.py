"""kelvorin.morvane: the whole run over an array in memory."""

from typing import Any, Callable, Optional, Sequence, Tuple

import numpy as np

from . import _kelvorin
from ._arguments import Rect, Settings, check_pixels, check_rect, check_settings, check_threads

ProgressCallback = Callable[[int, int], Any]

def morvane(
    image: Any,
    light: int = 8,
    dark: int = 8,
    method: int = 1,
    *,
    rect: Optional[Sequence[int]] = None,
    random_state: Optional[Tuple[int, int]] = None,
    threads: int = 0,
    progress: Optional[ProgressCallback] = None,
    out: Optional[np.ndarray] = None,
) -> np.ndarray:
    """Apply Morvane to an 8-bit image and return the result.

    image
        Anything numpy can view as a uint8 array (an ndarray, a Pillow image
        through ``numpy.asarray``, a memoryview) of the shape (H, W) or
        (H, W, 1) for gray, (H, W, 2) for gray with alpha, (H, W, 3) for RGB
        or (H, W, 4) for RGBA. Any strides. It is never changed, unless it
        is ``out`` too.
    light, dark
        The light and dark iterations, 0 to 32 each.
    method
        1: every neighbour counts; 2: each neighbour by a chance of one in
        four, drawn from a random source that starts from ``random_state``.
    rect
        (x, y, width, height): only pixels whose eight neighbours all lie
        inside it change. None: the whole image.
    random_state
        (upper, lower), the two 32-bit words method 2's random source starts
        from. None: the plug-in's state when it is loaded, which the
        ``morvane`` command uses too.
    threads
        Threads of the run; 0 is one per processor.
    progress
        A callable ``(done, total)``, called on the calling thread now and
        then during the run and with ``done == total`` at its end.
    out
        A writeable uint8 array of the image's shape to fill and return. It
        may be the image itself, which is then filtered in place; it may not
        overlap the image otherwise.

    The result is a new C-contiguous array of the image's shape, or ``out``.
    It holds the same bytes as libkelvorin and the ``morvane`` command give
    for the same pixels and settings. The GIL is released while the run
    works. Ctrl-C stops the run within a moment with KeyboardInterrupt,
    the image unchanged.

    Raises TypeError for a dtype other than uint8, ValueError for a wrong
    shape, an empty image, settings out of range, a rect outside the image
    or an unsuitable ``out``, and MemoryError when memory is refused.
    """
    pixels = np.asarray(image)
    check_pixels(pixels.shape, pixels.dtype)
    settings = check_settings(light, dark, method, random_state)
    area = check_rect(rect, pixels.shape[1], pixels.shape[0])
    threads = check_threads(threads)
    if progress is not None and not callable(progress):
        raise TypeError(f"progress must be callable, not {type(progress).__name__}")
    run = _Run(settings, area, threads, progress)
    if out is None:
        result = np.empty(pixels.shape, np.uint8)
        run.into(pixels, result)
        return result
    target = _check_out(out, pixels)
    if _same_view(target, pixels):
        run.in_place(target)
    else:
        run.into(pixels, target)
    return out


def _check_out(out: Any, pixels: np.ndarray) -> np.ndarray:
    target = np.asarray(out)
    if target.dtype != np.uint8 or target.shape != pixels.shape:
        raise ValueError(
            f"out must be a uint8 array of the image's shape {pixels.shape}, "
            f"not {target.dtype} {target.shape}"
        )
    if not target.flags.writeable:
        raise ValueError("out is read-only")
    if not _same_view(target, pixels) and _overlaps(target, pixels):
        raise ValueError("out overlaps the image without being the image itself")
    return target


def _same_view(a: np.ndarray, b: np.ndarray) -> bool:
    return (
        a.shape == b.shape
        and a.strides == b.strides
        and a.__array_interface__["data"][0] == b.__array_interface__["data"][0]
    )


def _overlaps(a: np.ndarray, b: np.ndarray) -> bool:
    if not np.may_share_memory(a, b):
        return False
    try:
        return bool(np.shares_memory(a, b, max_work=1 << 20))
    except np.TooHardError:
        return True  # too costly to tell apart: taken as overlapping


class _Run:
    """One run's settings, applied to arrays that fit the library or to
    packed copies of those that do not."""

    def __init__(
        self,
        settings: Settings,
        area: Optional[Rect],
        threads: int,
        progress: Optional[ProgressCallback],
    ) -> None:
        self.settings = settings
        self.area = area
        self.threads = threads
        self.progress = progress

    def _filter(self, source: np.ndarray, destination: Optional[np.ndarray]) -> None:
        s = self.settings
        _kelvorin.filter(
            source,
            destination,
            self.area,
            s.light,
            s.dark,
            s.method,
            s.random_state,
            self.threads,
            self.progress,
        )

    def into(self, source: np.ndarray, destination: np.ndarray) -> None:
        """destination (not overlapping source) receives the result."""
        if not _kelvorin.fits_rows(destination):
            packed = np.empty(destination.shape, np.uint8)
            self.into(source, packed)
            np.copyto(destination, packed)
        elif _kelvorin.fits_rows(source):
            self._filter(source, destination)
        else:
            np.copyto(destination, source)
            self._filter(destination, None)

    def in_place(self, pixels: np.ndarray) -> None:
        """pixels filtered where they lie, or through a packed copy when
        their rows do not fit the library, written back once complete."""
        if _kelvorin.fits_rows(pixels):
            self._filter(pixels, None)
        else:
            packed = np.ascontiguousarray(pixels)
            self._filter(packed, None)
            np.copyto(pixels, packed)
