"""kelvorin.dask.morvane: Morvane over a Dask array, chunk by chunk.

Each output chunk is computed by libkelvorin's region call from the input
around it (the chunk grown by light + dark pixels, as far as it matters),
gathered from the neighbouring chunks in pieces cut where those chunks lie,
so that only the margins travel between workers. The result has the input's
chunks and the same bytes as ``kelvorin.morvane`` over the whole image,
whatever the chunking, the scheduler and the order of the chunks.
"""

import operator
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

    name = "kelvorin-morvane-" + tokenize(source, settings, area)
    pieces_name = "kelvorin-piece-" + name[len("kelvorin-morvane-"):]
    rows, columns = (_bounds(c) for c in source.chunks[:2])
    channel_index = (0,) if source.ndim == 3 else ()
    layer: Dict[Any, Any] = {}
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
                    piece = (pieces_name, i, j, k, m)
                    layer[piece] = (operator.getitem, chunk, cut)
                    grid_row.append(piece)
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
    graph = HighLevelGraph.from_collections(name, layer, dependencies=[source])
    return da.Array(graph, name, chunks=source.chunks, dtype=np.uint8,
                    meta=np.empty((0,) * source.ndim, np.uint8))


def _bounds(chunks: Sequence[int]) -> List[Tuple[int, int]]:
    """Each chunk's first and past-the-end index along an axis."""
    bounds, start = [], 0
    for size in chunks:
        bounds.append((start, start + size))
        start += size
    return bounds


def _overlapping(bounds: List[Tuple[int, int]], start: int, stop: int):
    """The chunks (index, bounds) that hold some of start .. stop - 1."""
    return [(k, b) for k, b in enumerate(bounds) if b[0] < stop and start < b[1]]


def _filter_chunk(
    grid: List[List[np.ndarray]],
    input_origin: Tuple[int, int],
    window: Rect,
    size: Tuple[int, int],
    area: Optional[Rect],
    settings: Settings,
) -> np.ndarray:
    """One output chunk from the pieces of input around it (a grid of
    arrays, top to bottom and left to right)."""
    if len(grid) == 1 and len(grid[0]) == 1:
        pieces = grid[0][0]
    else:
        pieces = np.concatenate([np.concatenate(row, axis=1) for row in grid], axis=0)
    if not _kelvorin.fits_rows(pieces):
        pieces = np.ascontiguousarray(pieces)
    x, y, w, h = window
    output = np.empty((h, w) + pieces.shape[2:], np.uint8)
    _kelvorin.filter_region(
        size[0],
        size[1],
        area,
        settings.light,
        settings.dark,
        settings.method,
        settings.random_state,
        pieces,
        input_origin[0],
        input_origin[1],
        output,
        x,
        y,
    )
    return output
