"""svmh.fit and its record: one series in, its dates kept, every chain stopped
by Ctrl-C, memory checked before the start, saved whole or not at all."""

import datetime
import os
import subprocess
import sys
import textwrap
import warnings

import numpy as np
import pandas as pd
import pytest
from interrupted_child import interrupt_child

import svmh

DAX_Y = os.environ["SVMH_DAX_SERIES"]
PRICES = os.environ["SVMH_PRICES"]
SHORT = dict(iter=60, burn=0, thin=1, progress=False)


@pytest.fixture(scope="module")
def returns():
    prices = np.loadtxt(PRICES, delimiter=",", skiprows=1)[:201, 1]
    return 100 * np.diff(np.log(prices))


def run_child(code, timeout=120):
    """Runs Python code in a child interpreter that sees this package."""
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True,
                          text=True, env=os.environ, timeout=timeout)


def test_one_series_in_and_the_index_of_a_pandas_series_as_its_dates(returns):
    r = returns
    for bad, identifier in [(np.c_[r, 2 * r], "svmh:badSeries"), (r.reshape(1, -1), "svmh:rowVector"),
                            (pd.DataFrame({"a": r, "b": r}), "svmh:badSeries")]:
        with pytest.raises(svmh.InputError) as refused:
            svmh.fit(bad, **SHORT)
        assert refused.value.identifier == identifier
        assert "data" in str(refused.value)
    days = pd.bdate_range("1991-07-02", periods=r.size)
    cases = [  # (data, dates=, the dates the fit must have)
        (pd.Series(r, index=days), None, days.to_numpy()),
        (pd.Series(r, index=days.tz_localize("Europe/Berlin")), None,
         days.tz_localize("Europe/Berlin").tz_convert("UTC").tz_localize(None).to_numpy()),
        (pd.Series(r, index=pd.period_range("1991-07", periods=r.size, freq="M")), None,
         pd.period_range("1991-07", periods=r.size, freq="M").to_timestamp().to_numpy()),
        (pd.Series(r, index=1991.5 + np.arange(r.size) / 252), None, 1991.5 + np.arange(r.size) / 252),
        (pd.Series(r), None, None),  # the default index 0..n-1 is no date
        (pd.Series(r, index=days), np.arange(r.size) + 1.0, np.arange(r.size) + 1.0),  # given wins
        (r, [d.date() for d in days], days.to_numpy().astype("datetime64[D]")),
        (r.reshape(-1, 1), [str(d.date()) for d in days], days.to_numpy().astype("datetime64[D]")),
    ]
    for data, dates, expected in cases:
        record = svmh.fit(data, dates=dates, **SHORT)
        if expected is None:
            assert record.dates is None
        else:
            assert np.array_equal(record.dates, expected), (type(data), dates)
    # The draws do not depend on how the series came.
    plain = svmh.fit(r, **SHORT)
    assert np.array_equal(svmh.fit(pd.Series(r, index=days), **SHORT).param_draws, plain.param_draws)
    with pytest.raises(svmh.InputError, match="dates has 3 values, but the input has 200"):
        svmh.fit(r, dates=[1, 2, 3], **SHORT)
    with pytest.raises(svmh.InputError, match="dates must be numbers or dates"):
        svmh.fit(r, dates=["someday"] * r.size, **SHORT)


def test_saved_records_load_back_whole_from_the_name_given(tmp_path, returns):
    prices = np.exp(np.cumsum(np.r_[0, returns[:80]] / 100)) * 1000
    days = [datetime.date(1998, 1, 1) + datetime.timedelta(days=i) for i in range(81)]
    records = {
        "returns, dated": svmh.fit(returns[:80], dates=days[1:], **SHORT),
        "prices, dated": svmh.fit(prices, input="prices", dates=days, **SHORT),
        "y, no dates": svmh.fit(svmh.log_squared(returns[:80]), input="y", **SHORT),
        "decimal years": svmh.fit(returns[:80], dates=1998 + np.arange(80) / 252, chains=2, **SHORT),
    }
    for what, record in records.items():
        for name in ("plain", "dot.npz"):
            path = tmp_path / f"{what}-{name}"
            record.save(path)
            assert path.exists()  # no .npz added to a name without it
            back = svmh.load_fit(path)
            for field in ("param_draws", "path_draws", "chain", "y", "settings", "seeds",
                          "input", "name", "kernel", "n_iter"):
                assert np.array_equal(getattr(back, field), getattr(record, field)), (what, field)
            for field in ("returns", "dates"):
                mine, theirs = getattr(record, field), getattr(back, field)
                assert (mine is None and theirs is None) or np.array_equal(mine, theirs), (what, field)
    assert str(records["prices, dated"].dates[0]) == "1998-01-02"
    # A folder is refused; nothing hidden is written into it.
    for folder in (tmp_path, str(tmp_path) + "/", str(tmp_path / "missing") + "/"):
        with pytest.raises(OSError, match="Is a directory"):
            records["y, no dates"].save(folder)
    assert sorted(p.name for p in tmp_path.iterdir() if p.name.startswith(".")) == []


def test_a_save_that_fails_leaves_the_earlier_file_whole(tmp_path, returns):
    record = svmh.fit(returns, **SHORT)
    earlier = tmp_path / "fit.npz"
    record.save(earlier)
    before = earlier.read_bytes()
    # Under a file-size limit smaller than the record, the write fails (EFBIG).
    done = run_child(f"""
        import resource, numpy as np, svmh
        record = svmh.fit(np.loadtxt({DAX_Y!r})[:1500], input="y", iter=400, burn=0, thin=1,
                          progress=False)
        resource.setrlimit(resource.RLIMIT_FSIZE, (100000, resource.RLIM_INFINITY))
        try:
            record.save({str(earlier)!r})
        except OSError as e:
            print("refused:", e)
        """)
    assert done.returncode == 0, done.stderr
    assert "refused: cannot write" in done.stdout and "File too large" in done.stdout
    assert earlier.read_bytes() == before
    assert [p.name for p in tmp_path.iterdir()] == ["fit.npz"]
    with pytest.raises(OSError):
        record.save("/dev/full")


def test_ctrl_c_stops_every_chain_of_a_fit_at_once():
    seconds, after, status = interrupt_child(f"""
        import time, numpy as np, svmh
        y = np.loadtxt({DAX_Y!r})
        print("sampling", flush=True)
        try:
            svmh.fit(y, input="y", iter=10**8, burn=0, thin=1000, chains=4, threads=2,
                     progress=False)
        except KeyboardInterrupt:
            print("interrupted %.3f" % time.monotonic(), flush=True)
        record = svmh.fit(y[:100], input="y", iter=50, burn=0, thin=1, chains=2, progress=False)
        print("usable", record.param_draws.shape[0], flush=True)
        """)
    assert seconds < 1.0
    assert after == ["usable", "100"] and status == 0


def test_the_memory_of_every_chain_is_checked_before_any_starts():
    # Room for one chain's draws (about 120 MB), not for four held together.
    done = run_child(f"""
        import resource, time, numpy as np, svmh
        y = np.loadtxt({DAX_Y!r})
        with open("/proc/self/statm") as f:
            used = int(f.read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + 300 * 2**20, resource.RLIM_INFINITY))
        p, h = svmh.sample(y, svmh.settings(y), 8000, 0, 1, 1, progress=False, paths=True)
        del p, h
        started = time.monotonic()
        try:
            svmh.fit(y, input="y", iter=8000, burn=0, thin=1, chains=4, progress=False)
        except svmh.InputError as e:
            print(e.identifier, "%.2f" % (time.monotonic() - started))
        """)
    assert done.returncode == 0, done.stderr
    identifier, seconds = done.stdout.split()
    assert identifier == "svmh:outOfMemory"
    assert float(seconds) < 0.5  # refused at once, not after sampling


def test_points_that_never_moved_are_named_once_by_their_dates(returns):
    days = pd.bdate_range("1991-07-02", periods=returns.size)
    record = svmh.fit(pd.Series(returns, index=days), chains=3, iter=20, burn=0, thin=1,
                      progress=False)
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        record.summary(quiet=True)
    frozen = [w for w in seen if issubclass(w.category, svmh.FrozenPointsWarning)]
    assert len(frozen) == 1
    text = str(frozen[0].message)
    assert "never moved in the stored draws (on 1991-" in text
    # The points named are those whose column is the same in every draw of a chain.
    still = np.zeros(returns.size, dtype=bool)
    for c in np.unique(record.chain):
        h = record.path_draws[record.chain == c]
        still |= np.all(h == h[0], axis=0)
    first = str(days[np.flatnonzero(still)[0]].date())
    assert f"(on {first}" in text, (first, text)
    assert "kernel='block'" in text and "svmh.settings(y, ...)" in text
    assert frozen[0].filename == __file__  # the user's line, not the package's
