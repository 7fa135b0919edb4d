"""The svmh tool's binary files of draws (--format binary)."""

from __future__ import annotations

import os

import numpy as np

_HEADER_BYTES = 24


def read_binary(path: str | os.PathLike) -> np.ndarray:
    """The draws of a binary file of the svmh tool (svmh --format binary
    --paths-out h.bin, or --params-out) as a rows x cols float64 array, one
    row a stored draw, as in the CSV file of the same draws without its
    header line. The file, little-endian: the 8 bytes of its layout, the row
    and the column count as unsigned 64-bit integers, then the doubles:
    SVMHBIN2 (what the tool writes) row after row; SVMHBIN1 (of earlier
    versions) column after column. Raises OSError when the file cannot be
    read; InputError svmh:badFile (a ValueError) naming the file, before anything is allocated, when it is
    not of either layout, is shorter or longer than its counts say, claims
    counts that no file of draws has, or would not fit the memory left."""
    from . import _svmh

    path = os.fspath(path)
    with open(path, "rb") as f:
        first = f.read(_HEADER_BYTES)
        size = os.fstat(f.fileno()).st_size
        try:
            row_major, rows, cols = _svmh.binary_header(first, size, path)
        except ValueError as e:
            from ._draws import InputError

            raise InputError("svmh:badFile", str(e)) from None
        values = np.fromfile(f, dtype="<f8", count=rows * cols)
    if row_major:
        return values.reshape(rows, cols).astype(np.float64, copy=False)
    return np.ascontiguousarray(values.reshape(cols, rows).T, dtype=np.float64)
