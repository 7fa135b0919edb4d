"""The svmh tool's binary files of draws (--format binary)."""

import os

import numpy as np

_HEADER_BYTES = 24
_LAYOUTS = (b"SVMHBIN1", b"SVMHBIN2")


def read_binary(path):
    """The draws of a binary file of the svmh tool (svmh --format binary
    --paths-out h.bin, or --params-out) as a rows x cols float64 array, one
    row a stored draw, as in the CSV file of the same draws without its
    header line. The file, little-endian: the 8 bytes of its layout, the row
    and the column count as unsigned 64-bit integers, then the doubles:
    SVMHBIN2 (what the tool writes) row after row; SVMHBIN1 (of earlier
    versions) column after column. Raises OSError when the file cannot be
    read, ValueError when it is not of either layout or is shorter or longer
    than its counts say."""
    path = os.fspath(path)
    with open(path, "rb") as f:
        header = f.read(_HEADER_BYTES)
        layout = header[:8]
        if len(header) < _HEADER_BYTES or layout not in _LAYOUTS:
            raise ValueError(
                f"{path} is not a binary file of draws (it begins with neither SVMHBIN1 "
                "nor SVMHBIN2)")
        rows = int.from_bytes(header[8:16], "little")
        cols = int.from_bytes(header[16:24], "little")
        size = os.fstat(f.fileno()).st_size
        if size != _HEADER_BYTES + 8 * rows * cols:
            raise ValueError(
                f"{path} holds {size} bytes, but {rows} x {cols} doubles after the header "
                f"are {_HEADER_BYTES + 8 * rows * cols}")
        values = np.fromfile(f, dtype="<f8", count=rows * cols)
    if layout == b"SVMHBIN2":
        return values.reshape(rows, cols).astype(np.float64, copy=False)
    return np.ascontiguousarray(values.reshape(cols, rows).T, dtype=np.float64)
