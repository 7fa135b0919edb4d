"""svmh.predict, Fit.vol_table, log_squared and fit's defaults are the
library's: values by hand on small fixtures, the chi-square law for k other
than 1, and the tool's bits for the same draws, forecast seed and k."""

import dataclasses
import inspect
import os
import subprocess

import numpy as np
import pandas as pd
import pytest

import svmh
from svmh import _svmh

SVMH = os.environ["SVMH_BINARY"]
DAX_Y = os.environ["SVMH_DAX_SERIES"]
PRICES = os.environ["SVMH_PRICES"]
RUN = ["--quiet", "--k", "4", "--iter", "300", "--burn", "100", "--thin", "2", "--annualize",
       "252", "--predict", "5"]


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


def tool(tmp_path, *args):
    done = subprocess.run([SVMH, *RUN, "--predict-out", str(tmp_path / "f.csv"), "--predict-draws",
                           str(tmp_path / "fd.csv"), "--vol-out", str(tmp_path / "v.csv"),
                           "--params-out", str(tmp_path / "p.csv"), *map(str, args)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr


def assert_the_tools_forecast(f, tmp_path):
    assert same_bits(f["h"], np.loadtxt(tmp_path / "fd.csv", delimiter=",", skiprows=1))
    table = np.loadtxt(tmp_path / "f.csv", delimiter=",", skiprows=1)
    # var_A and es_A a level after the quantiles.
    risk = np.stack([f["var"], f["es"]], axis=2).reshape(len(f["step"]), -1)
    mine = np.c_[f["step"], f["vol_mean"], f["vol_q05"], f["vol_q50"], f["vol_q95"],
                 f["return_q05"], f["return_q95"], risk]
    assert same_bits(mine, table)
    tools = pd.read_csv(tmp_path / "f.csv", index_col=0, float_precision="round_trip")
    frame = f["table"].drop(columns="date", errors="ignore")
    assert list(frame.columns) == list(tools.columns) and frame.index.name == tools.index.name
    assert same_bits(frame.to_numpy(), tools.to_numpy()) and list(frame.index) == list(tools.index)


def test_forecast_table_of_a_small_draw_by_hand():
    # Day 1's volatilities 1 2 3 4 10 (mean 4, median 3), day 2's 1 1 1 2 5;
    # returns -3 10 0 2 -1 and 0.5 0 0 0 -4; annualize 4 doubles the volatilities.
    vol = np.array([[3, 5], [10, 1], [1, 1], [4, 1], [2, 2]], dtype=float)
    r = np.array([[-3, 0.5], [10, 0], [0, 0], [2, 0], [-1, -4]])
    t = _svmh.forecast_table(np.asfortranarray(2 * np.log(vol)), np.asfortranarray(r), 4.0)
    expected = {"vol_mean": [8, 4], "vol_q05": [2.4, 2], "vol_q50": [6, 2], "vol_q95": [17.6, 8.8],
                "return_q05": [-2.6, -3.2], "return_q95": [8.4, 0.4]}
    assert list(t) == list(expected)
    for name, values in expected.items():
        assert t[name] == pytest.approx(values, rel=1e-12), name


def test_predict_is_the_librarys_table_of_its_own_draws():
    p = np.array([[0.9, -0.5, 0.3], [0.5, 0, 0.2], [0.99, 1, 0.1]])
    h = np.array([[0, 1], [0, -1], [0, 2.0]])
    f = svmh.predict(p, h, 4, seed=11, k=3, annualize=252)
    fh, fr = _svmh.forecast(np.asfortranarray(p), np.array([1, -1, 2.0]), 4, 3.0, 11)
    assert same_bits(f["h"], fh) and same_bits(f["returns"], fr)
    table = _svmh.forecast_table(np.asfortranarray(fh), np.asfortranarray(fr), 252.0)
    for name, values in table.items():
        assert same_bits(f[name], values), name
    assert list(f["step"]) == [1, 2, 3, 4]


@pytest.mark.parametrize("k", [4.0, 0.5])
def test_forecast_returns_have_the_chi_square_law_for_k(k):
    n = 100000
    f = svmh.predict(np.tile([0.9, -0.5, 0.3], (n, 1)), np.full((n, 1), 1.2), 2, k=k, seed=7)
    x = f["returns"][:, 1] ** 2 / np.exp(f["h"][:, 1])
    assert abs(x.mean() - k) / np.sqrt(2 * k / n) < 4.5
    assert abs(x.var(ddof=1) - 2 * k) / np.sqrt((8 * k * k + 48 * k) / n) < 4.5
    assert abs((f["returns"][:, 1] > 0).mean() - 0.5) / np.sqrt(0.25 / n) < 4.5


def test_vol_table_of_a_small_draw_by_hand():
    record = svmh.fit(np.sin(np.arange(30.0)), iter=10, burn=0, thin=1, progress=False)
    v = np.array([[10, 1], [1, 1], [3, 5], [4, 2], [2, 1]], dtype=float)
    small = dataclasses.replace(record, path_draws=2 * np.log(v), chain=np.ones(5))
    table = small.vol_table(annualize=9)
    assert list(table.index) == [1, 2] and table.index.name == "t"
    assert table["vol_q05"].to_numpy() == pytest.approx([3.6, 3], rel=1e-12)
    assert table["vol_q50"].to_numpy() == pytest.approx([9, 3], rel=1e-12)
    assert table["vol_q95"].to_numpy() == pytest.approx([26.4, 13.2], rel=1e-12)



def test_residuals_of_a_small_draw_by_hand():
    record = svmh.fit(np.sin(np.arange(30.0)), iter=10, burn=0, thin=1, progress=False)
    h = np.array([[0, 2, 0, 2], [2, 0, 0, 2], [4, 2, 0, 0], [6, 4, 2, 2]], dtype=float)
    small = dataclasses.replace(record, returns=np.array([1.0, 2, 3, 6]), path_draws=h,
                                chain=np.array([1.0, 1, 2, 2]))
    # The returns less their mean 3, over exp of half the median 3, 2, 0, 2.
    assert small.residuals() == pytest.approx([-2 / np.exp(1.5), -1 / np.e, 0, 3 / np.e],
                                              rel=1e-15)

def test_raw_draws_forecast_with_the_run_defaults_seed_as_the_tool(tmp_path):
    series = tmp_path / "y.txt"
    np.savetxt(series, np.loadtxt(DAX_Y)[:300], fmt="%.17g")
    tool(tmp_path, "--paths-out", tmp_path / "h.csv", series)
    p = np.loadtxt(tmp_path / "p.csv", delimiter=",", skiprows=1)
    h = np.loadtxt(tmp_path / "h.csv", delimiter=",", skiprows=1)
    assert_the_tools_forecast(svmh.predict(p, h, 5, k=4, annualize=252), tmp_path)


def test_a_fits_forecast_and_table_are_the_tools(tmp_path):
    data = np.loadtxt(PRICES, delimiter=",", skiprows=1)[:301, :2]
    prices = tmp_path / "prices.csv"
    np.savetxt(prices, data, fmt="%.17g", delimiter=",", header="time,DAX", comments="")
    record = svmh.fit(data[:, 1], input="prices", dates=data[:, 0], k=4, seed=5, chains=2,
                      iter=300, burn=100, thin=2, progress=False)
    tool(tmp_path, "--prices", "--seed", "5", "--chains", "2", prices)
    assert same_bits(record.param_draws,
                     np.loadtxt(tmp_path / "p.csv", delimiter=",", skiprows=1)[:, 1:])
    assert_the_tools_forecast(record.predict(5, annualize=252), tmp_path)
    table = record.vol_table(annualize=252)
    tools = pd.read_csv(tmp_path / "v.csv", index_col=0, float_precision="round_trip")
    assert list(table.columns) == list(tools.columns) and table.index.name == tools.index.name
    assert same_bits(table.to_numpy(), tools.to_numpy())
    assert same_bits(table.index.to_numpy(), tools.index.to_numpy())  # the dates of the file


def test_fit_runs_the_shared_tables_defaults():
    c = svmh.shared_constants()
    assert (c["n_iter"], c["n_burn"], c["n_thin"], c["seed"], c["chains"], c["price_scale"]) == \
        (22000, 2000, 20, 1, 1, 100)
    defaults = {name: p.default for name, p in inspect.signature(svmh.fit).parameters.items()}
    assert (defaults["iter"], defaults["burn"], defaults["thin"], defaults["seed"],
            defaults["chains"], defaults["scale"]) == \
        (c["n_iter"], c["n_burn"], c["n_thin"], c["seed"], c["chains"], c["price_scale"])
    record = svmh.fit(np.loadtxt(DAX_Y)[:40], input="y", progress=False)
    assert (record.n_iter, record.n_burn, record.n_thin, record.seeds) == (22000, 2000, 20, [1])
    assert record.param_draws.shape == (1000, 3)


def test_log_squared_options_and_refusals_are_svmh_log_squareds():
    r = np.array([1.0, 2, 3, 6])  # mean 3: d = -2 -1 0 3, mean(d^2) = 3.5
    assert svmh.log_squared(r) == pytest.approx(np.log([4.0035, 1.0035, 0.0035, 9.0035]), abs=1e-13)
    assert svmh.log_squared(r, demean=False) == \
        pytest.approx(np.log([1.0125, 4.0125, 9.0125, 36.0125]), abs=1e-13)
    assert svmh.log_squared(r, offset=0.5) == pytest.approx(np.log([4.5, 1.5, 0.5, 9.5]), abs=1e-13)
    for returns, options, identifier in [
            ([1.0, np.nan], {}, "svmh:nonFiniteReturns"), ([1e200, -1e200], {}, "svmh:badReturns"),
            ([1.5], {}, "svmh:badReturns"), ([2.0, 2, 2], {}, "svmh:badOffset"),
            ([1.0, 0, -1], dict(demean=False, offset=0), "svmh:badOffset"),
            ([1.0, 2], dict(offset=-1), "svmh:badOffset"), ([1.0, 2], dict(demean=1), "svmh:badArgument")]:
        with pytest.raises(svmh.InputError) as refused:
            svmh.log_squared(returns, **options)
        assert refused.value.identifier == identifier, (returns, options)
    with pytest.raises(svmh.InputError) as refused:
        svmh.fit([1.0, 2, 0], input="prices", progress=False)
    assert refused.value.identifier == "svmh:badSeries"
    assert "price 3 is 0" in str(refused.value)
