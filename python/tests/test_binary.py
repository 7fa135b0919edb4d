"""svmh.read_binary: the tool's binary files of draws in both layouts."""

import os

import numpy as np
import pytest

import svmh

FIXTURES = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fixtures", "binary_draws")
EXPECTED = np.array([[-1.5, 2.25], [0.1, -0.0], [4.9406564584124654e-324, -np.inf]])


def fixture_bytes(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


@pytest.mark.parametrize("name", ["draws_v1.bin", "draws_v2.bin"])
def test_both_layouts_give_the_same_matrix_bit_for_bit(name):
    x = svmh.read_binary(os.path.join(FIXTURES, name))
    assert x.dtype == np.float64 and x.shape == (3, 2) and x.flags.c_contiguous
    assert np.array_equal(x.view(np.uint64), EXPECTED.view(np.uint64))


def test_files_of_neither_layout_or_of_the_wrong_size_are_refused(tmp_path):
    v2 = fixture_bytes("draws_v2.bin")
    for name, data in [("short", v2[:-8]), ("long", v2 + b"\0"), ("other", b"SVMHBIN9" + v2[8:]),
                       ("empty", b""), ("header only", v2[:20])]:
        path = tmp_path / name
        path.write_bytes(data)
        with pytest.raises(ValueError, match="binary file of draws|bytes, but 3 x 2"):
            svmh.read_binary(path)
    none = tmp_path / "none.bin"
    none.write_bytes(b"SVMHBIN2" + (0).to_bytes(8, "little") + (5).to_bytes(8, "little"))
    assert svmh.read_binary(none).shape == (0, 5)
    with pytest.raises(OSError):
        svmh.read_binary(tmp_path / "missing.bin")
