"""kelvorin.dask.morvane: Morvane over a Dask array, chunk by chunk.

Each output chunk is computed by libkelvorin's region call from the input
around it (the chunk grown by light + dark pixels, as far as it matters),
gathered from the neighbouring chunks in pieces cut where those chunks lie,
so that only the margins travel between workers. The result has the input's
chunks and the same bytes as ``kelvorin.morvane`` over the whole image,
whatever the chunking, the scheduler and the order of the chunks.
"""

from itertools import product
from typing import TYPE_CHECKING, Any, Dict, List, Optional, Sequence, Tuple

import numpy as np

from . import _kelvorin
from ._arguments import Rect, Settings, check_pixels, check_rect, check_settings

if TYPE_CHECKING:
    import dask.array

__all__ = ["morvane"]


def morvane(
    array: Any,
    light: int = 8,
    dark: int = 8,
    method: int = 1,
    *,
    rect: Optional[Sequence[int]] = None,
    random_state: Optional[Tuple[int, int]] = None,
) -> "dask.array.Array":
    """Apply Morvane to a Dask array, lazily.

    array
        A ``dask.array.Array`` (or anything ``dask.array.asarray`` takes) of
        uint8 of the shape (H, W) or (H, W, 1 to 4), as for
        ``kelvorin.morvane``. A channel axis split into chunks is merged
        into one.
    light, dark, method, rect, random_state
        As for ``kelvorin.morvane``.

    Returns a ``dask.array.Array`` of the same shape with the input's chunks
    along the first two axes. Each output chunk is computed on one thread
    from its input chunk and the margin around it, so a worker's memory
    follows its chunks, never the image. It runs on every Dask scheduler:
    threads, processes and ``dask.distributed`` clusters.
    """
    import dask.array as da
    from dask.base import tokenize
    from dask.highlevelgraph import HighLevelGraph

    source = da.asarray(array)
    check_pixels(source.shape, source.dtype)
    settings = check_settings(light, dark, method, random_state)
    height, width = source.shape[0], source.shape[1]
    area = check_rect(rect, width, height)
    if source.ndim == 3 and len(source.chunks[2]) > 1:
        source = source.rechunk({2: -1})

    token = tokenize(source, settings, area)
    name, pieces_name = "kelvorin-morvane-" + token, "kelvorin-piece-" + token
    rows, columns = (_bounds(c) for c in source.chunks[:2])
    channel_index = (0,) if source.ndim == 3 else ()
    layer: Dict[Any, Any] = {}
    # The parts of each input chunk that its neighbours' margins need, cut in
    # one task a chunk (few tasks: the scheduler's cost is per task), each
    # output chunk taking its pieces from its neighbours' sets.
    cuts: Dict[Tuple[int, int], List[Tuple[slice, slice]]] = {}
    for (i, (top, bottom)), (j, (left, right)) in product(enumerate(rows), enumerate(columns)):
        window = (left, top, right - left, bottom - top)
        needed = _kelvorin.region_input(
            width, height, area, window, settings.light, settings.dark
        )
        grid = []
        for k, (in_top, in_bottom) in _overlapping(rows, needed[1], needed[1] + needed[3]):
            grid_row = []
            for m, (in_left, in_right) in _overlapping(columns, needed[0], needed[0] + needed[2]):
                chunk = (source.name, k, m) + channel_index
                cut = (
                    slice(max(needed[1], in_top) - in_top, min(needed[1] + needed[3], in_bottom) - in_top),
                    slice(max(needed[0], in_left) - in_left, min(needed[0] + needed[2], in_right) - in_left),
                )
                if cut[0] == slice(0, in_bottom - in_top) and cut[1] == slice(0, in_right - in_left):
                    grid_row.append(chunk)
                else:
                    chunk_cuts = cuts.setdefault((k, m), [])
                    grid_row.append([(pieces_name, k, m), len(chunk_cuts)])
                    chunk_cuts.append(cut)
            grid.append(grid_row)
        layer[(name, i, j) + channel_index] = (
            _filter_chunk,
            grid,
            needed[:2],
            window,
            (width, height),
            area,
            settings,
        )
    for (k, m), chunk_cuts in cuts.items():
        layer[(pieces_name, k, m)] = (_cut, (source.name, k, m) + channel_index, chunk_cuts)
    graph = HighLevelGraph.from_collections(name, layer, dependencies=[source])
    return da.Array(graph, name, chunks=source.chunks, dtype=np.uint8,
                    meta=np.empty((0,) * source.ndim, np.uint8))


def _cut(chunk: np.ndarray, cuts: List[Tuple[slice, slice]]) -> List[np.ndarray]:
    """The parts of a chunk that its neighbours need, each a copy of its own,
    so that what travels is the parts alone."""
    return [chunk[cut].copy() for cut in cuts]


def _bounds(sizes: Sequence[int], start: int = 0) -> List[Tuple[int, int]]:
    """Each of consecutive spans' first and past-the-end index along an axis,
    the first starting at start."""
    bounds = []
    for size in sizes:
        bounds.append((start, start + size))
        start += size
    return bounds


def _overlapping(bounds: List[Tuple[int, int]], start: int, stop: int):
    """The chunks (index, bounds) that hold some of start .. stop - 1."""
    return [(k, b) for k, b in enumerate(bounds) if b[0] < stop and start < b[1]]


class _Pieces:
    """The input around a chunk as the grid of pieces it came in (top to
    bottom, left to right), which tile the rectangle at origin."""

    def __init__(self, grid: List[List[np.ndarray]], origin: Tuple[int, int]) -> None:
        self.grid = grid
        self.tops = _bounds([row[0].shape[0] for row in grid], origin[1])
        self.lefts = _bounds([piece.shape[1] for piece in grid[0]], origin[0])

    def holding(self, rect: Rect) -> Optional[Tuple[int, int]]:
        """The grid cell whose piece holds all of rect, if one does."""
        x, y, w, h = rect
        for r, (top, bottom) in enumerate(self.tops):
            for c, (left, right) in enumerate(self.lefts):
                if left <= x and x + w <= right and top <= y and y + h <= bottom:
                    return r, c
        return None

    def cell(self, r: int, c: int) -> Rect:
        (top, bottom), (left, right) = self.tops[r], self.lefts[c]
        return (left, top, right - left, bottom - top)

    def take(self, rect: Rect) -> np.ndarray:
        """rect's pixels: a view of the one piece that holds them, or a
        copy of the parts of the pieces that do."""
        x, y, w, h = rect
        held = self.holding(rect)
        if held is not None:
            left, top = self.lefts[held[1]][0], self.tops[held[0]][0]
            return self.grid[held[0]][held[1]][y - top:y - top + h, x - left:x - left + w]
        first = self.grid[0][0]
        block = np.empty((h, w) + first.shape[2:], np.uint8)
        for r, (top, bottom) in enumerate(self.tops):
            for c, (left, right) in enumerate(self.lefts):
                t, b = max(top, y), min(bottom, y + h)
                l, rr = max(left, x), min(right, x + w)
                if t < b and l < rr:
                    block[t - y:b - y, l - x:rr - x] = self.grid[r][c][t - top:b - top,
                                                                       l - left:rr - left]
        return block


def _filter_chunk(
    grid: List[List[np.ndarray]],
    input_origin: Tuple[int, int],
    window: Rect,
    size: Tuple[int, int],
    area: Optional[Rect],
    settings: Settings,
) -> np.ndarray:
    """One output chunk from the pieces of input around it.

    The chunk's interior, whose input lies within the chunk's own piece, is
    filtered from that piece where it lies; only the bands along its edges
    (as wide as the margin) are filtered from inputs gathered from the
    neighbouring pieces. So no copy of the whole input is made."""
    grid = [[entry[0][entry[1]] if isinstance(entry, list) else entry for entry in row]
            for row in grid]
    pieces = _Pieces(grid, input_origin)
    x, y, w, h = window
    output = np.empty((h, w) + grid[0][0].shape[2:], np.uint8)

    work = []
    for part in _parts(window, pieces, size, area, settings):
        needed = _kelvorin.region_input(size[0], size[1], area, part, settings.light,
                                        settings.dark)
        source = pieces.take(needed)
        if not _kelvorin.fits_rows(source):
            source = np.ascontiguousarray(source)
        px, py, pw, ph = part
        target = output[py - y:py - y + ph, px - x:px - x + pw]
        work.append((source, needed[0], needed[1], target, px, py))
    _kelvorin.filter_regions(size[0], size[1], area, settings.light, settings.dark,
                             settings.method, settings.random_state, work)
    return output


def _parts(
    window: Rect,
    pieces: _Pieces,
    size: Tuple[int, int],
    area: Optional[Rect],
    settings: Settings,
) -> List[Rect]:
    """The window cut into its interior, whose input the window's own piece
    holds, and the bands around it; the whole window when it has no such
    interior."""
    own = pieces.holding(window)
    if own is None:
        return [window]
    x, y, w, h = window
    margin = settings.margin
    ox, oy, ow, oh = pieces.cell(*own)
    # The interior's sides: the window's own where no piece lies beyond the
    # own piece on that side, else the margin in from the piece's side.
    left = max(x, ox + margin) if pieces.lefts[0][0] < ox else x
    right = min(x + w, ox + ow - margin) if ox + ow < pieces.lefts[-1][1] else x + w
    top = max(y, oy + margin) if pieces.tops[0][0] < oy else y
    bottom = min(y + h, oy + oh - margin) if oy + oh < pieces.tops[-1][1] else y + h
    if right <= left or bottom <= top:
        return [window]
    interior = (left, top, right - left, bottom - top)
    if pieces.holding(_kelvorin.region_input(size[0], size[1], area, interior, settings.light,
                                             settings.dark)) != own:
        return [window]
    bands = [
        (x, y, w, top - y),  # above
        (x, bottom, w, y + h - bottom),  # below
        (x, top, left - x, bottom - top),  # left
        (right, top, x + w - right, bottom - top),  # right
    ]
    return [interior] + [band for band in bands if band[2] > 0 and band[3] > 0]
