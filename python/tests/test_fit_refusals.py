"""Python's side of the refusals every front end makes alike: each case of
tests/fixtures/fit_refusals/cases.txt raises svmh.InputError with its
identifier and svmh.fit's message. The tool (fit_refusals_test.cpp) and
Octave (octave_fit_refusals.m) run the same cases."""

import os

import numpy as np
import pytest

import svmh

CASES = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fixtures",
                     "fit_refusals", "cases.txt")
DAX = os.path.join(os.path.dirname(__file__), "..", "..", "data", "dax_y.txt")


def read_cases():
    with open(CASES, encoding="utf-8") as f:
        text = "".join(line for line in f if not line.startswith("#"))
    cases = [block.strip().split("\n") for block in text.split("\n\n") if block.strip()]
    assert all(len(c) == 5 for c in cases), "a case of cases.txt is not five lines"
    return cases


def value_of(text):
    """A number, a word, or True for a flag, as a user passes them."""
    if text == "true":
        return True
    try:
        number = float(text)
    except ValueError:
        return text
    return int(number) if number.is_integer() and "." not in text else number


@pytest.mark.parametrize("options, identifier, tool, message, octave", read_cases())
def test_fit_refuses_each_case_with_its_identifier_and_message(options, identifier, tool,
                                                               message, octave):
    kwargs = {"input": "y", "iter": 300, "burn": 100, "progress": False}
    kwargs.update((name, value_of(v)) for name, v in (w.split("=", 1) for w in options.split()))
    y = np.loadtxt(DAX)[:60]
    with pytest.raises(svmh.InputError) as refused:
        svmh.fit(y, **kwargs)
    assert refused.value.identifier == identifier
    assert str(refused.value) == message
