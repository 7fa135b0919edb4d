"""What a hostile user gives svmh's Python functions: dates out of order or
missing wherever they come from, a mean's columns the model cannot take,
rolls of other days compared, an output onto a compared table, forged binary
files, and names and texts that are bytes. Each is refused by name with the
library's identifier, or, for names and texts, taken as open() takes them."""

import os
import struct
import warnings

import numpy as np
import pandas as pd
import pytest

import svmh

PRICES = os.environ["SVMH_PRICES"]
SHORT = dict(iter=60, burn=0, thin=1, progress=False)


@pytest.fixture(scope="module")
def prices():
    """200 DAX prices, dated by business days."""
    p = pd.read_csv(PRICES)["DAX"].iloc[:200].to_numpy()
    return pd.Series(p, index=pd.bdate_range("2000-01-03", periods=200), name="DAX")


def with_index(s, index):
    return pd.Series(s.to_numpy(), index=index, name=s.name)


def test_dates_out_of_order_or_missing_are_refused_wherever_they_come_from(prices):
    dates = prices.index
    nat = dates.to_series()
    nat.iloc[5] = pd.NaT
    numbers = np.arange(200.0)
    numbers[7] = np.nan
    returns = pd.Series(np.diff(np.log(prices.to_numpy())) * 100, index=dates[1:], name="DAX")
    x = pd.DataFrame({"x": np.sin(np.arange(199.0))}, index=dates[1:][::-1])
    cases = [  # (what, call, the refusal's words)
        ("reversed", lambda: svmh.fit(prices[::-1], input="prices", **SHORT),
         "date 2 (2000-10-05) does not come after date 1 (2000-10-06)"),
        ("shuffled", lambda: svmh.fit(prices.sample(frac=1, random_state=1), input="prices",
                                      **SHORT), "does not come after"),
        ("a day twice", lambda: svmh.fit(with_index(prices, dates[:1].append(dates[:-1])),
                                         input="prices", **SHORT),
         "date 2 (2000-01-03) does not come after date 1 (2000-01-03)"),
        ("a NaT", lambda: svmh.fit(with_index(prices, pd.DatetimeIndex(nat)), input="prices",
                                   **SHORT), "date 6 is missing"),
        ("a NaN in a float index", lambda: svmh.fit(with_index(prices, pd.Index(numbers)),
                                                    input="prices", **SHORT), "date 8 is missing"),
        ("dates= backwards", lambda: svmh.fit(prices.to_numpy(), input="prices",
                                              dates=dates[::-1], **SHORT), "does not come after"),
        ("regressors dated backwards", lambda: svmh.fit(returns, input="returns", regressors=x,
                                                        **SHORT), "does not come after"),
    ]
    for what, call, words in cases:
        with pytest.raises(svmh.InputError) as refused:
            call()
        assert words in str(refused.value), (what, str(refused.value))
        assert refused.value.identifier in ("svmh:badDates", "svmh:badRegressors"), what
    # pandas' default numbering read back from a file is no dates.
    numbered = pd.Series(prices.to_numpy(), index=pd.Index(np.arange(200)))
    assert svmh.fit(numbered, input="prices", **SHORT).dates is None


def test_a_mean_the_model_cannot_take_is_refused_before_the_run(prices):
    r = pd.Series(np.diff(np.log(prices.to_numpy())) * 100, index=prices.index[1:])
    x = np.sin(np.arange(199.0))
    cases = [  # (regressors, the refusal's words)
        (r.to_numpy().reshape(-1, 1), "give every return exactly"),
        ((x * 1e200).reshape(-1, 1), "squares overflow"),
        (np.column_stack([x, np.cos(np.arange(199.0)), 3 * x]), "is a combination of the columns"),
    ]
    for regressors, words in cases:
        with pytest.raises(svmh.InputError) as refused:
            svmh.fit(r, input="returns", regressors=regressors, **SHORT)
        assert refused.value.identifier == "svmh:badRegressors"
        assert words in str(refused.value), str(refused.value)


def write_roll(path, first_day, rows):
    """A roll table of one-day-ahead forecasts from day `first_day` on, dated by business days."""
    days = pd.bdate_range("2000-01-03", periods=first_day + rows + 1)
    lines = ["origin,step,log_score,crps,pit,covered,date"]
    for o in range(first_day, first_day + rows):
        lines.append(f"{o},1,-1,0.5,0.5,1,{days[o].date()}")
    with open(path, "w", newline="") as f:
        f.write("\n".join(lines) + "\n")
    return path


def test_rolls_of_other_days_and_bad_tables_are_refused_by_name(tmp_path):
    a = write_roll(tmp_path / "a.csv", 186, 5)
    b = tmp_path / "b.csv"
    b.write_text(a.read_text().replace(",1,-1,0.5,0.5,1,2000-09-", ",1,-1,0.5,0.5,1,2000-08-"))
    bad = tmp_path / "bad.csv"
    bad.write_text("origin,step,log_score,crps,pit,covered\n5,1,-1,0.5,0.3,7\n")
    cases = [  # (the tables, the refusal's words)
        ([a, b], "the tables' origins name other days"),
        ([a, bad], f"{bad} line 2 column covered is 7, but must be 0 or 1"),
    ]
    for tables, words in cases:
        with pytest.raises(svmh.InputError) as refused:
            svmh.compare(tables)
        assert words in str(refused.value), str(refused.value)
    # The comparison never writes onto a table it read.
    c = svmh.compare([a, write_roll(tmp_path / "c.csv", 186, 5)], names=["a", "c"])
    for write in (lambda: c.to_csv(a), lambda: c.to_csv(str(a)), lambda: c.plot(a)):
        with pytest.raises(svmh.InputError) as refused:
            write()
        assert refused.value.identifier == "svmh:sameFile"
        assert "would replace a compared table" in str(refused.value)
    assert a.read_text().startswith("origin,step")
    c.to_csv(tmp_path / "comparison.csv")
    assert (tmp_path / "comparison.csv").read_text().startswith("model,step")


@pytest.mark.parametrize("layout", [b"SVMHBIN1", b"SVMHBIN2"])
def test_forged_binary_counts_are_refused_by_name_before_allocating(tmp_path, layout):
    for rows, cols in [(2**64 - 1, 0), (0, 2**64 - 1), (2**63, 0), (2**40 + 1, 1)]:
        path = tmp_path / "forged.bin"
        path.write_bytes(layout + struct.pack("<QQ", rows, cols))
        with pytest.raises(svmh.InputError) as refused:
            svmh.read_binary(path)
        assert refused.value.identifier == "svmh:badFile"
        assert str(path) in str(refused.value) and f"{rows} x {cols}" in str(refused.value)
    # A sparse file whose size matches its counts, larger than the memory left.
    sparse = tmp_path / "sparse.bin"
    with open(sparse, "wb") as f:
        f.write(layout + struct.pack("<QQ", 2**38, 1))
        f.truncate(24 + 8 * 2**38)
    with pytest.raises(svmh.InputError) as refused:
        svmh.read_binary(sparse)
    assert "do not fit the memory left" in str(refused.value)


def test_names_and_texts_are_taken_as_open_takes_them(tmp_path, prices):
    fit = svmh.fit(prices, input="prices", **SHORT)
    odd = os.fsencode(str(tmp_path)) + b"/caf\xe9"
    for suffix, write in [(".npz", fit.save), (".nc", fit.to_netcdf), (".png", fit.plot)]:
        for name in (odd + suffix.encode(), os.fsdecode(odd + suffix.encode())):
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                write(name)
            assert os.path.exists(os.fsencode(name)), name
    roll = svmh.roll(prices, 190, input="prices", iter=60, burn=0, thin=1, quiet=True)
    roll.to_csv(os.fsdecode(odd + b".csv"))
    assert os.path.exists(odd + b".csv")
    # A table whose dates are Latin-1 bytes: read as the tool reads it.
    latin = tmp_path / "latin.csv"
    latin.write_bytes(b"origin,step,log_score,crps,pit,covered,date\n"
                      b"5,1,-1,0.5,0.5,1,5 f\xe9v\n6,1,-1,0.5,0.5,1,6 f\xe9v\n")
    c = svmh.compare([latin, latin], names=["a", "b"])
    assert list(c.rolls[0]["date"]) == ["5 f\udce9v", "6 f\udce9v"]
