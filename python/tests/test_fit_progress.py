"""svmh.fit's progress: a callable's reports (on the caller's thread, each
count above the one before, the whole run last), its exception stopping the
fit, a tqdm bar where tqdm is there, and the library's line where it is not."""

import os
import sys
import threading

import numpy as np
import pytest

import svmh
from svmh import _progress

DAX_Y = os.environ["SVMH_DAX_SERIES"]


@pytest.fixture(scope="module")
def y():
    return np.loadtxt(DAX_Y)


def test_a_callable_hears_every_chains_iterations_on_the_callers_thread(y):
    calls = []
    caller = threading.get_ident()

    def heard(done, total, seconds):
        calls.append((done, total, seconds, threading.get_ident()))

    run = dict(input="y", iter=3000, burn=500, thin=5, chains=3, threads=2)
    record = svmh.fit(y, progress=heard, **run)
    assert calls, "no report"
    done = [c[0] for c in calls]
    assert done == sorted(set(done))  # each above the one before
    assert done[-1] == 3 * 3000 and done.count(3 * 3000) == 1
    assert {c[1] for c in calls} == {3 * 3000}
    assert all(c[2] >= 0 for c in calls) and {c[3] for c in calls} == {caller}
    quiet = svmh.fit(y, progress=False, **run)
    assert np.array_equal(record.param_draws, quiet.param_draws)
    assert np.array_equal(record.path_draws, quiet.path_draws)


@pytest.mark.parametrize("raised", [LookupError, KeyboardInterrupt])
def test_an_exception_of_the_callable_stops_every_chain_and_is_raised(y, raised):
    calls = []

    def refuse(done, total, seconds):
        calls.append(done)
        raise raised("enough")

    # Chains that would run for hours: only the callable's exception ends them.
    with pytest.raises(raised, match="enough"):
        svmh.fit(y, input="y", iter=10**8, burn=0, thin=1000, chains=2, progress=refuse)
    assert len(calls) == 1
    record = svmh.fit(y[:100], input="y", iter=50, burn=0, thin=1, chains=2, progress=False)
    assert record.param_draws.shape[0] == 100


def test_true_is_a_tqdm_bar_where_the_stream_redraws(y, monkeypatch):
    tqdm_auto = pytest.importorskip("tqdm.auto")
    bars = []

    class Recorded(tqdm_auto.tqdm):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, **kwargs)
            bars.append(self)

    monkeypatch.setattr(tqdm_auto, "tqdm", Recorded)
    monkeypatch.setattr(_progress, "redraws", lambda err: True)
    svmh.fit(y[:300], input="y", iter=400, burn=0, thin=4, chains=2)
    assert len(bars) == 1
    assert bars[0].n == bars[0].total == 800
    assert bars[0].disable  # closed


@pytest.mark.parametrize("redraws", [True, False])
def test_without_tqdm_true_is_the_librarys_line_on_standard_error(y, monkeypatch, capsys,
                                                                  redraws):
    monkeypatch.setitem(sys.modules, "tqdm", None)  # import tqdm.auto raises ImportError
    monkeypatch.setitem(sys.modules, "tqdm.auto", None)
    monkeypatch.setattr(_progress, "redraws", lambda err: redraws)
    svmh.fit(y[:300], input="y", iter=400, burn=0, thin=4, chains=2)
    err = capsys.readouterr().err
    last = "svmh: iterations done 800/800"
    if redraws:  # one line redrawn, ended once the run is whole
        assert err.startswith("\r") and err.endswith("\r" + last + "\033[K\n")
    else:  # the first and a line a quarter at most, no carriage return
        lines = err.splitlines()
        assert lines[-1] == last and len(lines) <= 5 and "\r" not in err
        assert all(line.startswith("svmh: iterations done ") for line in lines)


def test_false_shows_nothing_and_anything_but_a_flag_or_callable_is_refused(y, capsys):
    svmh.fit(y[:100], input="y", iter=50, burn=0, thin=1, progress=False)
    assert capsys.readouterr().err == ""
    for bad in ["yes", 1, 0.5]:
        with pytest.raises(svmh.InputError, match="progress is") as refused:
            svmh.fit(y[:100], input="y", iter=50, burn=0, thin=1, progress=bad)
        assert refused.value.identifier == "svmh:badArgument"
