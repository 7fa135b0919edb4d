"""svmh.roll and svmh.compare: the table of a roll is the tool's --roll-out
for the same series and options, byte for byte, on any number of threads; its
DataFrame has the tool's numbers and dates; one origin alone gives its rows
in the whole roll; the comparison's numbers are the library's CSV, which is
the tool's --compare; the
picture is written with the user's texts as typed; what cannot be rolled is
refused naming the argument; Ctrl-C stops a roll at once."""

import html
import io
import os
import subprocess

import matplotlib
import matplotlib.text
import numpy as np
import pandas as pd
import pytest
from interrupted_child import interrupt_child

import svmh

SVMH = os.environ["SVMH_BINARY"]
T = 50
DAYS = pd.bdate_range("2024-01-01", periods=T)
QUICK = dict(iter=300, burn=50, thin=5)
TOOL_QUICK = ["--iter", "300", "--burn", "50", "--thin", "5"]


def same_numbers(a, b):
    """The same values to the bit, NaN where the other has NaN."""
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    if a.shape != b.shape or not np.array_equal(np.isnan(a), np.isnan(b)):
        return False
    kept = ~np.isnan(a)
    return np.array_equal(a[kept].view(np.uint64), b[kept].view(np.uint64))


def fixture_returns(missing=False):
    """Returns of a drifting volatility; day 40 missing (NaN) if asked, a day
    that every origin from 40 on scores or fits over."""
    rng = np.random.default_rng(5)
    r = 0.6 * rng.standard_normal(T) * np.exp(0.6 * np.sin(np.arange(T) / 7))
    if missing:
        r[39] = np.nan
    return r


def write_csv(path, frame):
    """A table as the tool reads it: %.17g numbers, a missing value an empty field."""
    frame.to_csv(path, index=False, float_format="%.17g", date_format="%Y-%m-%d", na_rep="")
    return str(path)


def tool_roll(tmp_path, series_file, *options):
    out = tmp_path / "tool.csv"
    done = subprocess.run([SVMH, "--quiet", *map(str, options), *TOOL_QUICK, "--roll-out",
                           str(out), series_file], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return out


# (what, the series for svmh.roll, svmh.roll's options, the tool's options):
# a model of the returns with a missing day, Student-t errors and a mean on a
# moving window, two days ahead from every third origin, the first origin a
# Timestamp; the model on y of the same returns without the gap, from a day's
# number to a date, two settings given (mu_init, so no window's own); prices,
# whose returns are dated by their later price.
CASES = [
    ("returns model", "returns_gap",
     dict(roll_from=DAYS[29], step=3, horizon=2, window=25, tails="t", mean="constant",
          chains=2, seed=9, threads=3),
     ["--returns", "--tails", "t", "--mean", "constant", "--chains", "2", "--seed", "9",
      "--roll-from", "2024-02-09", "--roll-step", "3", "--horizon", "2", "--window", "25",
      "--threads", "1"]),
    ("model on y", "returns",
     dict(roll_from=36, to="2024-03-04", mu_init=-0.3, phi_a=10, seed=4),
     ["--returns", "--mu-init", "-0.3", "--phi-a", "10", "--seed", "4", "--roll-from", "36",
      "--roll-to", "2024-03-04"]),
    ("prices", "prices",
     dict(roll_from="2024-02-26", input="prices", column="close", horizon=3),
     ["--prices", "--column", "close", "--roll-from", "2024-02-26", "--horizon", "3"]),
    # The choices: phi held, the gamma law of sigma2 with its B, the law of
    # h_0; and a Student-t model with nu and mu held.
    ("choices on y", "returns",
     dict(roll_from=40, step=4, fix={"phi": 0.95}, sigma2_prior="gamma", sigma2_B=0.2,
          h0_scale=4, seed=3),
     ["--returns", "--fix", "phi=0.95", "--sigma2-prior", "gamma", "--sigma2-B", "0.2",
      "--h0-scale", "4", "--seed", "3", "--roll-from", "40", "--roll-step", "4"]),
    ("choices of a returns model", "returns",
     dict(roll_from=DAYS[41], tails="t", fix={"nu": 6, "mu": 0.5}, sigma2_prior="gamma"),
     ["--returns", "--tails", "t", "--fix", "nu=6,mu=0.5", "--sigma2-prior", "gamma",
      "--roll-from", "2024-02-27"]),
]


def series_of(kind):
    if kind == "prices":
        prices = 1000 * np.exp(np.cumsum(np.r_[0, fixture_returns()]) / 100)
        return pd.DataFrame({"date": pd.bdate_range("2023-12-29", periods=T + 1),
                             "close": prices, "volume": np.arange(T + 1.0)})
    return pd.Series(fixture_returns(kind == "returns_gap"), index=DAYS, name="r")


def tool_file_of(tmp_path, kind, series):
    if kind == "prices":
        return write_csv(tmp_path / "series.csv", series)
    return write_csv(tmp_path / "series.csv", pd.DataFrame({"date": series.index, "r": series}))


@pytest.mark.parametrize("what,kind,options,tool_options", CASES, ids=[c[0] for c in CASES])
def test_the_table_is_the_tools_roll_out_and_the_frame_its_numbers(tmp_path, what, kind, options,
                                                                   tool_options):
    series = series_of(kind)
    tool = tool_roll(tmp_path, tool_file_of(tmp_path, kind, series), *tool_options)
    r = svmh.roll(series, **options, **QUICK, quiet=True)
    r.to_csv(tmp_path / "mine.csv")
    assert (tmp_path / "mine.csv").read_bytes() == tool.read_bytes()
    assert r.text.encode() == tool.read_bytes()
    # The DataFrame: the tool's numbers to the bit, the scored days' dates as
    # datetime64, a row an origin and day ahead.
    theirs = pd.read_csv(tool, float_precision="round_trip")
    table = r.table
    risk = [f"{c}_{a}" for a in ("0.01", "0.05") for c in ("var", "es", "tail_sd", "hit")]
    assert list(table.columns) == ["origin", "step", "log_score", "crps", "pit", "covered",
                                   "realised", *risk, "date"]
    assert table["date"].dtype.kind == "M"
    assert list(table["date"].dt.strftime("%Y-%m-%d")) == list(theirs["date"])
    assert list(table["origin"]) == list(theirs["origin"]) and \
        list(table["step"]) == list(theirs["step"])
    for c in ["log_score", "crps", "pit", "covered", "realised", *risk]:
        assert same_numbers(table[c], theirs[c]), c
    assert sorted(set(table["origin"])) == r.origins
    if kind == "returns_gap":  # the missing day (origin 39's next) is scored as NaN
        gap = table[table["date"] == DAYS[39]]
        assert list(gap["origin"]) == [39]
        assert gap[["log_score", "crps", "pit", "covered"]].isna().all(None)
    if "fix" in options:  # an origin alone takes the choices too, and the roll says them
        assert {k: r.choices[k] for k in ("fix", "sigma2_prior")} == \
            {k: options[k] for k in ("fix", "sigma2_prior")}
        t = r.origins[-1]
        alone = svmh.roll_origin(series, t, **{k: v for k, v in options.items()
                                               if k not in ("roll_from", "step")}, **QUICK)
        pd.testing.assert_frame_equal(alone.table, table[table["origin"] == t]
                                      .reset_index(drop=True), check_exact=True)
    # Without dates (a bare array) the same numbers, no date column.
    if kind != "prices":
        bare = svmh.roll(series.to_numpy(), **{**options, "roll_from": r.roll_from,
                                               "to": r.to}, **QUICK, quiet=True)
        assert "date" not in bare.table.columns
        assert same_numbers(bare.table["log_score"], table["log_score"])


def test_a_roll_with_regressors_is_the_tools_and_conditional_on_them(tmp_path):
    # Each origin's days ahead take the table's regressors of those days.
    r = fixture_returns()
    x = pd.DataFrame({"date": DAYS, "wave": np.sin(0.9 * np.arange(T))})
    series = pd.DataFrame({"date": DAYS, "r": r})
    tool = tool_roll(tmp_path, write_csv(tmp_path / "r.csv", series), "--returns", "--mean",
                     "ar1", "--regressors", write_csv(tmp_path / "x.csv", x), "--roll-from", 44,
                     "--horizon", 2, "--roll-step", 2)
    roll = svmh.roll(series, 44, horizon=2, step=2, mean="ar1", regressors=x, quiet=True,
                     **QUICK)
    assert roll.text == tool.read_text()
    assert roll.conditional_on == "the fit's regressors"
    assert roll.text.splitlines()[0].endswith(",date,conditional_on")
    assert list(roll.table["origin"]) == [44, 44, 46, 46, 48, 48]
    assert svmh.roll(series, 44, horizon=2, mean="ar1", quiet=True, **QUICK).conditional_on is None


def test_one_origin_alone_gives_its_rows_in_the_whole_roll():
    series = series_of("returns_gap")
    options = dict(tails="t", leverage=True, chains=2, seed=2, horizon=2, window=20, **QUICK)
    whole = svmh.roll(series, 30, step=4, quiet=True, **options)
    t = whole.origins[2]
    rows = whole.table[whole.table["origin"] == t].reset_index(drop=True)
    for alone in (svmh.roll(series, t, to=t, quiet=True, **options),
                  svmh.roll_origin(series, DAYS[t - 1], **options)):
        assert alone.origins == [t]
        pd.testing.assert_frame_equal(alone.table, rows, check_exact=True)
        assert alone.seeds == [whole.seeds[2]]
    # Levels of one's own, alone as in the whole roll.
    levels = svmh.roll(series, t, to=t, quiet=True, risk_levels=[0.025], **options).table
    alone = svmh.roll_origin(series, t, risk_levels=[0.025], **options).table
    assert "var_0.025" in alone.columns and "var_0.01" not in alone.columns
    pd.testing.assert_frame_equal(alone, levels, check_exact=True)


def test_origins_between_trading_days_are_the_next_day_and_for_to_the_day_before():
    series = series_of("returns")
    first = list(DAYS).index(pd.Timestamp("2024-02-05")) + 1  # the Monday after Saturday 3rd
    last = list(DAYS).index(pd.Timestamp("2024-02-09")) + 1   # the Friday before Saturday 10th
    for origin, to in (("2024-02-03", "2024-02-10"),
                       (pd.Timestamp("2024-02-03"), pd.Timestamp("2024-02-10"))):
        done = svmh.roll(series, origin, to=to, step=2, quiet=True, **QUICK)
        assert done.origins == [first, first + 2, first + 4] and done.origins[-1] == last
    with pytest.raises(svmh.InputError, match="roll_from is 2025-01-01, but the series' days "
                       "run 2024-01-01 .. 2024-03-08"):
        svmh.roll(series, "2025-01-01", quiet=True, **QUICK)


@pytest.fixture(scope="module")
def two_models():
    series = series_of("returns_gap")
    options = dict(horizon=2, seed=3, quiet=True, **QUICK)
    return (svmh.roll(series, "2024-02-01", **options, tails="normal"),
            svmh.roll(series, "2024-02-01", **options, tails="t"))


HOSTILE = 't "quoted", $\\frac{a}{b}$ ${x}^2$'


def test_the_comparisons_numbers_are_the_librarys_csv(tmp_path, two_models):
    normal, t = two_models
    c = svmh.compare({"normal": normal, HOSTILE: t})
    csv = pd.read_csv(io.StringIO(c.text), float_precision="round_trip", keep_default_na=False,
                      na_values=["nan", ""])
    assert list(csv["model"]) == ["normal", "normal", HOSTILE, HOSTILE]
    assert list(c.table.columns[:10]) == list(csv.columns[:10])
    # The backtests of each roll and level, the CSV's columns after the scores'.
    assert list(c.backtests["model"]) == ["normal"] * 4 + [HOSTILE] * 4
    for _, b in c.backtests.iterrows():
        row = csv[(csv["model"] == b["model"]) & (csv["step"] == b["step"])].iloc[0]
        for column in ("hits", "kupiec_p", "independence_p", "conditional_p", "z2", "z2_p"):
            assert same_numbers([b[column]], [row[f"{column}_{b['level']:g}"]]), column
    assert list(c.table["model"]) == list(csv["model"])
    for column in csv.columns[1:10]:
        assert same_numbers(c.table[column].astype(np.float64), csv[column]), column
    # Forecasts two days ahead from origins a day apart overlap: one lag.
    assert list(c.table["hac_lags"].iloc[2:]) == [0, 1]
    assert list(c.pit["model"]) == ["normal", "normal", HOSTILE, HOSTILE]
    c.to_csv(tmp_path / "c.csv")
    assert (tmp_path / "c.csv").read_text() == c.text
    # The tool's --compare of the same tables prints the same aligned text,
    # which str() and repr() show, and writes the same CSV to --compare-out;
    # a table the tool wrote compares as the roll it came from; a list takes
    # the rolls' labels as names.
    normal.to_csv(tmp_path / "normal.csv")
    t.to_csv(tmp_path / "t.csv")
    done = subprocess.run([SVMH, "--compare", "--names", "normal,t", "--compare-out",
                           str(tmp_path / "tool.csv"), str(tmp_path / "normal.csv"),
                           str(tmp_path / "t.csv")], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    same = svmh.compare({"normal": normal, "t": t})
    assert same.text == (tmp_path / "tool.csv").read_text()
    assert same.report == str(same) == done.stdout
    assert same.report.splitlines()[0].split() == ["model", "step", "scored", "log_score", "crps",
                                                   "coverage", "diff", "se", "dm", "p"]
    assert repr(same) == "<svmh.Comparison of 'normal', 't'>\n" + done.stdout
    from_file = svmh.compare({"normal": tmp_path / "normal.csv", HOSTILE: t})
    assert from_file.text == c.text
    assert list(svmh.compare([normal, t]).names) == ["normal tails", "t tails"]


def test_the_plot_is_written_with_the_names_as_typed(tmp_path, two_models):
    c = svmh.compare({"normal": two_models[0], HOSTILE: two_models[1]})
    fig = c.plot(tmp_path / "c.png", step=2)
    assert (tmp_path / "c.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    with matplotlib.rc_context({"svg.fonttype": "none", "text.usetex": True}):
        fig = c.plot(tmp_path / "c.svg")
    texts = fig.findobj(matplotlib.text.Text)
    holding = [t for t in texts if HOSTILE in t.get_text()]
    assert len(holding) == 2  # the difference's legend and the PIT's title
    assert all(not t.get_parse_math() and not t.get_usetex() for t in holding)
    assert html.escape(HOSTILE, quote=False) in (tmp_path / "c.svg").read_text(encoding="utf-8")
    with pytest.raises(svmh.InputError, match="step is 3"):
        c.plot(tmp_path / "c.png", step=3)
    with pytest.raises(svmh.InputError, match="file must end in"):
        c.plot(tmp_path / "c.jpeg")


REFUSED = [  # (svmh.roll's arguments, the argument its message names)
    (dict(roll_from=0), "roll_from"),
    (dict(roll_from=T), "roll_from"),
    (dict(roll_from="2031-01-01"), "roll_from"),
    (dict(roll_from=True), "roll_from"),
    (dict(roll_from=30, to=20), "to"),
    (dict(roll_from=30, to=pd.Timestamp("2024-01-10")), "to"),
    (dict(roll_from=30, window=31), "window"),
    (dict(roll_from=30, step=0), "step"),
    (dict(roll_from=30, horizon=1.5), "horizon"),
    (dict(roll_from=30, threads=0), "threads"),
    (dict(roll_from=30, threads=1025), "threads"),
    (dict(roll_from=30, windw=5), "windw"),
    (dict(roll_from=30, regressors=np.ones((T - 1, 1))), "regressors"),
    (dict(roll_from=30, tails="cauchy"), "tails"),
]


@pytest.mark.parametrize("arguments,named", REFUSED,
                         ids=[f"{n}={a.get(n, a['roll_from'])!r}" for a, n in REFUSED])
def test_what_cannot_be_rolled_is_refused_naming_it(arguments, named):
    with pytest.raises(ValueError, match=named):
        svmh.roll(series_of("returns"), **arguments, quiet=True, **QUICK)


def test_comparisons_that_cannot_be_made_are_refused(two_models):
    normal, t = two_models
    with pytest.raises(ValueError, match="names"):
        svmh.compare([normal, t], names=["one"])
    with pytest.raises(ValueError, match="names"):
        svmh.compare([normal, normal])  # the same label twice
    with pytest.raises(ValueError, match="names holds a name twice"):
        svmh.compare([normal, t], names=["one", "one"])
    with pytest.raises(ValueError, match="two rolls at least"):
        svmh.compare({"normal": normal})
    early, late = (svmh.roll(series_of("returns"), t0, to=t1, quiet=True, **QUICK)
                   for t0, t1 in ((40, 42), (44, None)))
    with pytest.raises(ValueError, match="share no origin"):
        svmh.compare({"early": early, "late": late})
    with pytest.raises(svmh.InputError, match="origin: "):
        svmh.roll_origin(series_of("returns"), T, **QUICK)


def test_progress_reaches_a_callable_and_its_exception_stops_the_roll():
    calls = []
    series = series_of("returns")
    r = svmh.roll(series, 40, threads=2, progress=lambda *a: calls.append(a), **QUICK)
    assert calls and calls[-1][:2] == (len(r.origins), len(r.origins))

    def refuse(done, total, seconds):
        raise LookupError("enough")

    calls.clear()
    with pytest.raises(LookupError, match="enough"):
        svmh.roll(series, 30, threads=1, progress=lambda *a: calls.append(a) or refuse(*a),
                  **QUICK)
    assert len(calls) == 1  # asked no more once it raised


def test_ctrl_c_stops_every_origin_of_a_roll_at_once():
    seconds, after, status = interrupt_child("""
        import time, numpy as np, svmh
        r = np.random.default_rng(1).standard_normal(200)
        print("sampling", flush=True)
        try:
            svmh.roll(r, 100, iter=10**9, burn=0, thin=10**5, threads=4, quiet=True)
        except KeyboardInterrupt:
            print("interrupted %.3f" % time.monotonic(), flush=True)
        done = svmh.roll(r, 195, iter=60, burn=0, thin=1, quiet=True)
        print("usable", len(done.table), flush=True)
        """)
    assert seconds < 1.0
    assert after == ["usable", "5"] and status == 0
