"""svmh for pandas users: a Series or a DataFrame's column in, as the tool's
table reader chooses it, the dates carried into the record and its tables,
the tables out as DataFrames with the tool's columns; the record's ==, repr,
warnings at the caller's line and docstrings."""

import csv
import dataclasses
import inspect
import os
import re
import subprocess
import sys
import warnings

import numpy as np
import pandas as pd
import pytest

import svmh
from svmh import _svmh

SVMH = os.environ["SVMH_BINARY"]
PRICES = os.environ["SVMH_PRICES"]
DAX_Y = os.environ["SVMH_DAX_SERIES"]
SHORT = dict(iter=60, burn=0, thin=1, progress=False)


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


@pytest.fixture(scope="module")
def table():
    """The first 121 rows of the bundled prices, as pandas reads them."""
    return pd.read_csv(PRICES).iloc[:121]


def tool_refusal(tmp_path, header, *options):
    """What the tool says of a CSV table with this header line (and one row)."""
    path = tmp_path / "table.csv"
    with open(path, "w", newline="") as f:
        csv.writer(f).writerows([header, [1991.5 + i for i in range(len(header))]])
    done = subprocess.run([SVMH, "--quiet", "--prices", *options, "--params-out",
                           str(tmp_path / "p.csv"), str(path)], capture_output=True, text=True)
    assert done.returncode == 2, done.stderr
    message = re.sub(r" \[svmh:\w+\]$", "", done.stderr.removeprefix("svmh: ").rstrip("\n"))
    return message.replace(str(path), "data") \
        .replace("--column NAME", "column='NAME'").replace("--date-column NAME", "dates='NAME'")


def test_a_series_an_array_and_a_frames_column_give_the_same_record(tmp_path, table):
    plain = svmh.fit(table["DAX"].to_numpy(), input="prices", dates=table["time"].to_numpy(),
                     name="DAX", chains=2, **SHORT)
    ways = {
        "column by name": svmh.fit(table, column="DAX", input="prices", chains=2, **SHORT),
        "column in another case": svmh.fit(table, column="dax", input="prices", chains=2, **SHORT),
        "the one column besides the dates": svmh.fit(table[["DAX", "time"]], input="prices",
                                                     chains=2, **SHORT),
        "dates from the index": svmh.fit(table.set_index("time"), column="DAX", input="prices",
                                         chains=2, **SHORT),
        "a Series": svmh.fit(table.set_index("time")["DAX"], input="prices", chains=2, **SHORT),
        "the dates' column by name": svmh.fit(table.rename(columns={"time": "year"}), column="DAX",
                                              dates="year", input="prices", chains=2, **SHORT),
    }
    for how, record in ways.items():
        assert dataclasses.replace(record, created=plain.created) == plain, how
        assert record.name == "DAX" and record.dates[0] == table["time"][1], how
    # The tool's --column reads the same column of the same table.
    path = tmp_path / "prices.csv"
    table.to_csv(path, index=False, float_format="%.17g")
    done = subprocess.run([SVMH, "--quiet", "--prices", "--column", "DAX", "--chains", "2",
                           "--iter", "60", "--burn", "0", "--thin", "1", "--params-out",
                           str(tmp_path / "p.csv"), str(path)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    tools = np.loadtxt(tmp_path / "p.csv", delimiter=",", skiprows=1)
    assert same_bits(plain.param_draws, tools[:, 1:])
    # A nullable column is its numbers; a name given wins over the column's.
    nullable = table.astype({"DAX": "Float64"})
    assert svmh.fit(nullable, column="DAX", input="prices", name="", chains=2,
                    **SHORT).name == ""
    assert same_bits(svmh.fit(nullable, column="DAX", input="prices", chains=2,
                              **SHORT).param_draws, plain.param_draws)


def test_dates_are_carried_into_the_record_and_its_tables():
    r = np.sin(np.arange(80) * 0.9) + 0.2 * np.cos(np.arange(80) * 2.3)
    days = pd.bdate_range("1998-01-02", periods=81)  # a Friday; the last day is 1998-04-24
    prices = 1000 * np.exp(np.cumsum(np.r_[0, r]) / 100)
    cases = {  # what holds the dates: (data, the dates the record has, the forecast's first day)
        "an ISO text column": (pd.DataFrame({"Date": days.strftime("%Y-%m-%d"), "Close": prices}),
                               days[1:], "1998-04-27"),
        "a datetime column": (pd.DataFrame({"close": prices, "time": days}), days[1:],
                              "1998-04-27"),
        "a DatetimeIndex": (pd.DataFrame({"Close": prices}, index=days), days[1:], "1998-04-27"),
        "a zoned index": (pd.DataFrame({"Close": prices}, index=days.tz_localize("Asia/Tokyo")),
                          days.tz_localize("Asia/Tokyo").tz_convert("UTC").tz_localize(None)[1:],
                          None),  # Tokyo's midnights are 15:00 UTC: times of day, not days
        "business days less a holiday": (pd.Series(prices, index=days.delete(40)
                                                   .append(pd.DatetimeIndex(["1998-04-27"]))),
                                         days.delete(40)[1:].append(
                                             pd.DatetimeIndex(["1998-04-27"])), "1998-04-28"),
        "calendar days": (pd.Series(prices, index=pd.date_range("1998-01-01", periods=81)),
                          pd.date_range("1998-01-02", periods=80), "1998-03-23"),
        "decimal years": (pd.DataFrame({"time": 1998 + np.arange(81) / 252, "Close": prices}),
                          1998 + np.arange(1, 81) / 252, None),
    }
    for what, (data, dates, first_day) in cases.items():
        record = svmh.fit(data, input="prices", **SHORT)
        assert np.array_equal(record.dates, np.asarray(dates)), what
        vol = record.vol_table()
        assert vol.index.name == "date" and np.array_equal(vol.index.to_numpy(), np.asarray(dates))
        assert (vol.index[0], vol.index[-1]) == (dates[0], dates[-1]), what
        forecast = record.predict(3)["table"]
        if first_day is None:
            assert "date" not in forecast.columns, what
        else:
            assert list(forecast.columns)[0] == "date", what
            assert forecast["date"].iloc[0] == pd.Timestamp(first_day), what
            assert len(set(forecast["date"])) == 3, what
    no_dates = svmh.fit(r, **SHORT)
    assert no_dates.dates is None and list(no_dates.vol_table().index) == list(range(1, 81))
    assert no_dates.vol_table().index.name == "t"


def test_a_column_is_refused_in_the_words_of_the_tools_table_reader(tmp_path):
    cases = [  # (header, column=, the tool's options): Python's words are the tool's
        (["time", "DAX", "SMI"], "X", ["--column", "X"]),
        (["time", "DAX", "SMI"], None, []),
        (["time", "DAX", "dax"], "Dax", ["--column", "Dax"]),
        (["Date", "DAX", "date"], "DAX", ["--column", "DAX"]),
        (["TIME"], None, []),
        (["time", "DAX"], "Time", ["--column", "Time"]),
        (["time", "a,b", ' c "d" '], None, []),
        (["time", "a\x01b", "c\x7f"], None, []),  # control characters written out
        (["time", "\u00c9t\u00e9", "x"], "\u00e9t\u00e9", ["--column", "\u00e9t\u00e9"]),  # A-Z
    ]
    for header, column, options in cases:
        frame = pd.DataFrame([[1991.5 + i for i in range(len(header))]] * 4, columns=header)
        with pytest.raises(svmh.InputError) as refused:
            svmh.fit(frame, column=column, input="prices", **SHORT)
        assert refused.value.identifier == "svmh:badSeries"
        assert str(refused.value) == tool_refusal(tmp_path, header, *options), header


def test_labels_that_are_not_texts_are_chosen_by_their_text():
    x = np.exp(np.sin(np.arange(60.0)).reshape(20, 3) / 10)
    numbered = pd.DataFrame(x)  # labels 0, 1, 2
    plain = svmh.fit(x[:, 1], input="prices", name="1", **SHORT)
    for column in (1, np.int64(1), "1"):
        record = svmh.fit(numbered, column=column, input="prices", **SHORT)
        assert dataclasses.replace(record, created=plain.created) == plain, repr(column)
    odd = "x\ud800\x1b"  # a lone surrogate and a control character
    timed = np.column_stack([np.arange(20.0), x[:, 1:]])  # a time column that increases
    assert svmh.fit(pd.DataFrame(timed, columns=["time", odd, "y"]), column=odd, input="prices",
                    **SHORT).name == odd
    cases = [  # (columns, column=, dates=, the refusal)
        ([0, 1, 2], None, None, "data has columns 0, 1, 2: choose the series with column='NAME'"),
        ([None, 1.5, "DAX"], None, None,
         "data has columns None, 1.5, DAX: choose the series with column='NAME'"),
        ([1, "1", "time"], 1, None,
         "data has 2 columns named '1' (columns 1 and 2), so column= cannot tell them apart: "
         "rename one of them"),
        (["day", "x", "Day"], "x", "DAY",
         "data has more than one column named 'DAY' in some case (day, Day): give the name "
         "exactly"),
        (["day", "x", "day"], "x", "day",
         "data has 2 columns named 'day' (columns 1 and 3), so dates= cannot tell them apart: "
         "rename one of them"),
        (["Date", "x", "date"], "x", None,
         "data has 2 columns named date in some case (Date, date: columns 1 and 3): choose the "
         "dates with dates='NAME'"),
        (["time", odd, "y"], "z", None, "data has no column 'z' (its columns: time, "
                                        "x\ud800\\x1b, y)"),
    ]
    for columns, column, dates, message in cases:
        with pytest.raises(svmh.InputError) as refused:
            svmh.fit(pd.DataFrame(x, columns=columns), column=column, dates=dates,
                     input="prices", **SHORT)
        assert (refused.value.identifier, str(refused.value)) == ("svmh:badSeries", message)


def test_texts_in_messages_are_the_librarys_printable_text():
    cases = [  # (text, as every front end shows it)
        ("a\nb\rc\td\x00e", "a\\nb\\rc\\td\\0e"),
        ("\x01\x1b[2J\x7f", "\\x01\\x1b[2J\\x7f"),
        # Every character past ASCII as it is, the space-like and the line separator too.
        ("\u00e9\u00a0\u2028 \U0001f600", "\u00e9\u00a0\u2028 \U0001f600"),
        ("file\udcff.png", "file\udcff.png"),  # a file name's byte that is not UTF-8
    ]
    for text, shown in cases:
        assert _svmh.printable_text(text) == shown, repr(text)


def test_what_only_a_frame_or_a_series_can_get_wrong_is_refused_by_name():
    frame = pd.DataFrame({"a": [1.0, 2, 3], "b": [4.0, 5, 6]})
    cases = [  # (call, error, identifier or None, words of the message)
        (lambda: svmh.fit(frame.rename(columns={"b": "a"}), column="a"), svmh.InputError,
         "svmh:badSeries", "data has 2 columns named 'a' (columns 1 and 2), so column= cannot "
                           "tell them apart"),
        (lambda: svmh.fit(frame, column="a", dates="day"), svmh.InputError, "svmh:badSeries",
         "data has no column 'day' (its columns: a, b)"),
        (lambda: svmh.fit(frame.assign(a=["x", "y", "z"]), column="a"), TypeError, None,
         "column a of data holds values of type object, but must be numbers"),
        (lambda: svmh.fit(frame.assign(a=[True, False, True]), column="a"), TypeError, None,
         "column a of data holds values of type bool"),
        (lambda: svmh.fit(pd.Series(["1", "2", "3"])), TypeError, None, "data holds values"),
        (lambda: svmh.fit(frame.assign(a=[1 + 1j, 2, 3]), column="a"), TypeError, None,
         "column a of data holds values of type complex128"),
        (lambda: svmh.fit(frame["a"].to_numpy(), column="a"), svmh.InputError,
         "svmh:badArgument", "column='a' chooses a column of a DataFrame, but data is a ndarray"),
        (lambda: svmh.fit(frame["a"], dates="b"), svmh.InputError, "svmh:badArgument",
         "dates='b' names a column of a DataFrame, but data is a Series"),
        (lambda: svmh.fit(frame.assign(b=pd.to_datetime(["1998-01-02", None, "1998-01-06"])),
                          column="a", dates="b"), svmh.InputError, "svmh:badDates",
         "the dates' column b of data: dates: date 2 is missing, but every value needs its date"),
        (lambda: svmh.fit(frame.assign(date=[1.0, np.nan, 3.0]), column="a"), svmh.InputError,
         "svmh:badDates", "the dates' column date of data: dates: date 2 is missing"),
        (lambda: svmh.fit(frame.assign(date=[1.0, np.inf, 3.0]), column="a"), svmh.InputError,
         "svmh:badArgument", "the dates' column date of data: dates must be finite numbers"),
        (lambda: svmh.fit(frame.astype({"a": "Float64"}).assign(a=[1.0, None, 2.0]), column="a"),
         svmh.InputError, "svmh:nonFiniteReturns", "return 2 is nan"),
    ]
    for call, error, identifier, words in cases:
        with pytest.raises(error) as refused:
            call()
        assert words in str(refused.value), str(refused.value)
        if identifier is not None:
            assert refused.value.identifier == identifier, words


def test_the_summary_frame_holds_the_librarys_rows():
    y = np.loadtxt(DAX_Y)[:150]
    record = svmh.fit(y, input="y", chains=2, iter=301, burn=0, thin=1, progress=False)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        frame = record.summary(quiet=True, times=[2, 150])
    chains = [record.param_draws[record.chain == c] for c in (1, 2)]
    columns = [np.asfortranarray(record.path_draws[record.chain == c][:, [1, 149]]) for c in (1, 2)]
    rows = _svmh.summary([np.asfortranarray(p) for p in chains], columns, [1, 149])[0]
    assert list(frame.index) == ["phi", "mu", "sigma", "vol(2)", "vol(150)"]
    assert frame.index.name == "quantity"
    assert list(frame.columns) == ["mean", "sd", "q05", "q50", "q95", "ess", "mcse", "rhat",
                                   "ess_bulk", "ess_tail"]
    assert [r["name"] for r in rows] == list(frame.index)
    for column in frame.columns:
        assert same_bits(frame[column], [r[column] for r in rows]), column
    # One chain: its draws alone give the fit's table of one chain; R-hat and its ESS are NaN.
    one = svmh.fit(y, input="y", iter=301, burn=0, thin=1, progress=False)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        mine, alone = one.summary(quiet=True), svmh.summary(one.param_draws, one.path_draws,
                                                            quiet=True)
    assert mine.equals(alone) and list(mine.columns) == list(frame.columns)
    assert mine[["rhat", "ess_bulk", "ess_tail"]].isna().all().all()
    assert not mine[["mean", "ess", "mcse"]].isna().any().any()


def test_the_forecast_keeps_its_draws_and_gives_the_tools_table():
    p = np.array([[0.9, -0.5, 0.3], [0.5, 0, 0.2], [0.99, 1, 0.1]])
    h = np.array([[0, 1], [0, -1], [0, 2.0]])
    f = svmh.predict(p, h, 4, seed=11, k=3, annualize=252)
    assert f["h"].shape == (3, 4) and f["returns"].shape == (3, 4)
    frame = f["table"]
    assert list(frame.columns) == ["vol_mean", "vol_q05", "vol_q50", "vol_q95", "return_q05",
                                   "return_q95", "var_0.01", "es_0.01", "var_0.05", "es_0.05"]
    assert frame.index.name == "step" and list(frame.index) == [1, 2, 3, 4]
    for column in frame.columns[:6]:
        assert same_bits(frame[column], f[column]), column
    assert list(f["risk_levels"]) == [0.01, 0.05] and f["var"].shape == (4, 2)
    assert same_bits(frame["es_0.05"], f["es"][:, 1])
    assert (f["es"] < f["var"]).all()


def test_no_stored_draw_gives_tables_of_no_rows_with_their_columns():
    days = pd.bdate_range("2001-03-01", periods=40)
    record = svmh.fit(pd.Series(np.sin(np.arange(40.0)), index=days), iter=10, burn=10, thin=1,
                      progress=False)
    assert record.param_draws.shape == (0, 3)
    summary = record.summary(quiet=True)
    vol = record.vol_table()
    forecast = record.predict(2)["table"]
    assert summary.shape == (0, 10) and summary.index.name == "quantity"
    assert vol.shape == (0, 3) and vol.index.name == "date"
    assert forecast.shape == (0, 6) and forecast.index.name == "step"
    assert repr(record) == ("<svmh.Fit '' from returns: T=40, 1 chain x 0 draws, kernel "
                            "'single', dates 2001-03-01 to 2001-04-25>")


def test_without_pandas_the_tables_say_so_and_the_rest_works(monkeypatch):
    p = np.tile([0.9, -0.5, 0.3], (5, 1))
    h = np.zeros((5, 3))
    monkeypatch.setitem(sys.modules, "pandas", None)  # import pandas raises ImportError
    record = svmh.fit(np.sin(np.arange(30.0)), iter=20, burn=0, thin=1, progress=False)
    svmh.sample(record.y, record.settings, 20, 0, 1, 1, progress=False)
    for what, call in [("svmh.summary", lambda: record.summary(quiet=True)),
                       ("svmh.summary", lambda: svmh.summary(p, h, quiet=True)),
                       ("Fit.vol_table", record.vol_table),
                       ("svmh.predict", lambda: record.predict(3)),
                       ("svmh.predict", lambda: svmh.predict(p, h, 3))]:
        with pytest.raises(ImportError, match=f"^{what} returns a pandas DataFrame, but pandas "
                                              "cannot be imported: .*python3-pandas"):
            call()


def test_records_are_equal_when_every_field_is(tmp_path):
    r = np.sin(np.arange(60) * 0.7) + 0.3 * np.cos(np.arange(60) * 1.9)
    days = pd.bdate_range("1998-01-02", periods=60)
    record = svmh.fit(pd.Series(r, index=days), chains=2, **SHORT)
    record.save(tmp_path / "fit.npz")
    back = svmh.load_fit(tmp_path / "fit.npz")
    assert (record == back) is True and (record != back) is False
    nan_paths = record.path_draws.copy()
    nan_paths[3, 7] = np.nan
    with_nan = dataclasses.replace(record, path_draws=nan_paths)
    assert with_nan == dataclasses.replace(record, path_draws=nan_paths.copy())
    one_draw = record.param_draws.copy()
    one_draw[-1, 2] = np.nextafter(one_draw[-1, 2], 1)
    later_days = days.to_numpy().copy()
    later_days[-1] += np.timedelta64(1, "D")
    different = {
        "a NaN where the other has a number": with_nan,
        "one draw a bit apart": dataclasses.replace(record, param_draws=one_draw),
        "one date a day apart": dataclasses.replace(record, dates=later_days),
        "no dates": dataclasses.replace(record, dates=None),
        "decimal years": dataclasses.replace(record, dates=1998 + np.arange(60) / 252),
        "draws of one chain fewer": dataclasses.replace(record, param_draws=record.param_draws[1:]),
        "another seed": dataclasses.replace(record, seeds=[1, 3]),
        "another name": dataclasses.replace(record, name="DAX"),
    }
    for what, other in different.items():
        assert (record == other) is False and (other == record) is False, what
        assert record != other, what
    assert record != "a fit" and record != None  # noqa: E711


def test_a_file_that_holds_no_record_is_refused_by_its_name(tmp_path):
    np.save(tmp_path / "array.npy", np.ones(3))
    np.savez(tmp_path / "arrays.npz", param_draws=np.ones((2, 3)))
    (tmp_path / "text.txt").write_text("1.5\n2.5\n")
    for name in ("array.npy", "arrays.npz", "text.txt"):
        with pytest.raises(ValueError, match=re.escape(f"{tmp_path / name} holds no fit")):
            svmh.load_fit(tmp_path / name)
    with pytest.raises(FileNotFoundError):
        svmh.load_fit(tmp_path / "missing.npz")


def test_the_repr_says_what_the_fit_is_in_a_line():
    data = np.loadtxt(PRICES, delimiter=",", skiprows=1)
    record = svmh.fit(data[:, 1], input="prices", dates=data[:, 0], name="DAX\nindex", chains=3,
                      iter=40, burn=0, thin=2, progress=False)
    assert repr(record) == ("<svmh.Fit 'DAX\\nindex' from prices: T=1859, 3 chains x 20 draws, "
                            "kernel 'single', dates 1991.5 to 1998.646154>")
    assert str(record) == repr(record)
    y = svmh.fit(np.loadtxt(DAX_Y)[:50], input="y", kernel="block", iter=10, burn=0, thin=1,
                 progress=False)
    assert repr(y) == "<svmh.Fit '' from y: T=50, 1 chain x 10 draws, kernel 'block', no dates>"


def test_warnings_point_at_the_callers_line():
    y = np.loadtxt(DAX_Y)[:100]
    s = svmh.settings(y)
    p, h = svmh.sample(y, s, 30, 0, 1, 1, progress=False)
    record = svmh.fit(y, input="y", chains=2, iter=30, burn=0, thin=1, progress=False)
    degenerate = np.r_[s[:3], 1e300, s[4:]]  # mu_mean: mu's conditional law has an infinite mean
    cases = [  # (what warns, the call)
        (svmh.LowESSWarning, lambda: svmh.summary(p, h, quiet=True)),
        (svmh.LowESSWarning, lambda: record.summary(quiet=True)),
        (svmh.HighRhatWarning, lambda: record.summary(quiet=True)),
        (svmh.NonFiniteDrawsWarning, lambda: svmh.sample(y[:40], degenerate, 20, 0, 1, 1,
                                                         progress=False)),
        (svmh.NonFiniteDrawsWarning, lambda: svmh.fit(y[:40], input="y", mu_mean=1e300, iter=20,
                                                      burn=0, thin=1, chains=2, progress=False)),
    ]
    for category, call in cases:
        with warnings.catch_warnings(record=True) as seen:
            warnings.simplefilter("always")
            call()
        ours = [w for w in seen if issubclass(w.category, category)]
        assert ours, category
        assert all(w.filename == __file__ for w in ours), [(w.filename, w.lineno) for w in ours]


def test_every_public_function_and_method_says_what_it_does():
    public = [getattr(svmh, name) for name in svmh.__all__]
    public += [member for name, member in inspect.getmembers(svmh.Fit, inspect.isfunction)
               if not name.startswith("_")]
    for thing in public:
        assert (inspect.getdoc(thing) or "").strip(), thing.__qualname__
