"""Morvane, the light and dark neighbourhood iterations, on numpy arrays.

In each *light* iteration every colour channel of every pixel rises by one
step where one of its eight neighbours is brighter; in each *dark* iteration
it falls by one step where a neighbour is darker. With method 2 each
neighbour counts only by a chance of one in four, which gives a painted
texture. The image's outermost rows and columns, everything outside
``rect``, and any alpha channel keep their values.

``kelvorin.morvane`` filters an array in memory on every processor;
``kelvorin.dask.morvane`` filters a Dask array chunk by chunk, on any Dask
scheduler, with the same bytes.

The same bytes come from the C library libkelvorin, the ``morvane`` command,
the plug-ins and the web page, for the same pixels and settings.
"""

from . import _kelvorin
from ._filter import morvane

__version__: str = _kelvorin.version
"""The version of libkelvorin that the module is built on."""

__all__ = ["morvane", "__version__"]
