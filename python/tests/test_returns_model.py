"""svmh.fit on a model of the returns themselves (tails=, leverage=, mean=,
regressors=): the tool's draws, paths, volatility table and forecast for the
same inputs and seed, bit for bit; what the model cannot take refused with
its identifier before a run; the record's model through save/load; the
summary, the xarray form and the plots with the model's parameters."""

import math
import os
import subprocess
import warnings

import numpy as np
import pandas as pd
import pytest

import svmh

SVMH = os.environ["SVMH_BINARY"]
T = 40
QUICK = dict(iter=120, burn=20, thin=2, progress=False)


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


def returns_with_gaps():
    """Returns of a drifting volatility, days 7 and 8 missing (NaN)."""
    rng = np.random.default_rng(11)
    r = 0.4 * rng.standard_normal(T) * np.exp(0.5 * np.sin(np.arange(T) / 6))
    r[[6, 7]] = np.nan
    return r


DAYS = pd.bdate_range("2024-01-01", periods=T)


def regressor_frame():
    """Two regressors with the series' dates, the second named with a space."""
    t = np.arange(T)
    return pd.DataFrame({"date": DAYS, "wave": np.sin(0.3 * t), "week day": (t % 5).astype(float)})


def write_csv(path, frame):
    """A table as the tool reads it: %.17g numbers, a missing value an empty field."""
    frame.to_csv(path, index=False, float_format="%.17g", date_format="%Y-%m-%d", na_rep="")
    return str(path)


def run_tool(tmp_path, *args):
    done = subprocess.run([SVMH, "--quiet", *map(str, args)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done


def loaded(path):
    return np.loadtxt(path, delimiter=",", skiprows=1, ndmin=2)


def tools_chains(tmp_path, chains):
    """The tool's parameters without their chain column, and its paths stacked
    chain after chain, as a Fit holds them."""
    p = loaded(tmp_path / "p.csv")
    if chains == 1:
        return p, loaded(tmp_path / "h.csv")
    paths = [loaded(tmp_path / f"h.chain{c}.csv") for c in range(1, chains + 1)]
    return p[:, 1:], np.vstack(paths)


# (what, the tool's options, svmh.fit's, the number of chains): Student-t errors
# with an AR(1) mean and a regressor table over days with gaps; prices with
# one missing, whose two returns are then missing, under a constant mean;
# Student-t errors with leverage.
CASES = [
    ("t, ar1, regressors", ["--tails", "t", "--mean", "ar1"],
     dict(tails="t", mean="ar1"), 3),
    ("prices, constant", ["--mean", "constant"], dict(mean="constant"), 1),
    ("t, leverage, regressors", ["--tails", "t", "--leverage"], dict(tails="t", leverage=True), 2),
    ("t, leverage, held nu and mu, gamma law, regressors",
     ["--tails", "t", "--leverage", "--fix", "nu=6,mu=-0.5", "--sigma2-prior", "gamma",
      "--sigma2-B", "0.2"],
     dict(tails="t", leverage=True, fix={"nu": 6, "mu": -0.5}, sigma2_prior="gamma",
          sigma2_B=0.2), 2),
]


@pytest.mark.parametrize("what,tool_options,options,chains", CASES, ids=[c[0] for c in CASES])
def test_draws_paths_and_volatility_are_the_tools(tmp_path, what, tool_options, options, chains):
    r = returns_with_gaps()
    X = regressor_frame()
    if what.startswith("prices"):
        prices = 1000 * np.exp(np.cumsum(np.r_[0, np.nan_to_num(r)]) / 100)
        prices[20] = np.nan
        series = pd.DataFrame({"date": pd.bdate_range("2023-12-29", periods=T + 1),
                               "close": prices})
        tool_input, fit_input, regressors = "--prices", "prices", None
    else:
        series = pd.DataFrame({"date": DAYS, "r": r})
        tool_input, fit_input, regressors = "--returns", "returns", X
        tool_options = [*tool_options, "--regressors", write_csv(tmp_path / "x.csv", X)]
    run_tool(tmp_path, tool_input, *tool_options, "--chains", chains, "--seed", 3, "--iter", 120,
             "--burn", 20, "--thin", 2, "--params-out", tmp_path / "p.csv", "--paths-out",
             tmp_path / "h.csv", "--vol-out", tmp_path / "v.csv",
             write_csv(tmp_path / "r.csv", series))
    fit = svmh.fit(series, input=fit_input, regressors=regressors, chains=chains, seed=3,
                   **options, **QUICK)
    p, h = tools_chains(tmp_path, chains)
    assert same_bits(fit.param_draws, p) and same_bits(fit.path_draws, h)
    if "fix" in options:  # held parameters warn of no effective sample size; others do
        with pytest.warns(svmh.LowESSWarning) as said:
            fit.summary()
        assert "for phi, sigma, rho" in str(said[0].message)
        assert not {"mu", "nu"} & set(str(said[0].message).replace(",", " ").split())
    header = open(tmp_path / "p.csv").readline().strip().split(",")
    assert fit.parameter_names == header[-len(fit.parameter_names):]
    assert fit.kernel == "block"
    # The volatility table has a row for every day, the missing ones too.
    tools = pd.read_csv(tmp_path / "v.csv", index_col=0, float_precision="round_trip")
    mine = fit.vol_table()
    assert list(mine.index.strftime("%Y-%m-%d")) == list(tools.index) and len(mine) == T
    assert same_bits(mine.to_numpy(), tools.to_numpy())
    if regressors is not None:
        # The same regressors as a bare matrix, and the returns as an array,
        # give the same draws: the dates only checked, the names only shown.
        bare = svmh.fit(r, regressors=X[["wave", "week day"]].to_numpy(), chains=chains,
                        seed=3, **options, **QUICK)
        assert same_bits(bare.param_draws, fit.param_draws)
        assert bare.model["regressor_names"] == [] and fit.model["regressor_names"] == \
            ["wave", "week day"]


def test_the_missing_days_are_the_models_own():
    r = returns_with_gaps()
    fit = svmh.fit(r, mean="ar1", **QUICK)
    # Under ar1 the first day and the day after each missing one lose their
    # previous return, so they are missing too; the path still covers them.
    assert list(np.flatnonzero(np.isnan(fit.y))) == [0, 6, 7, 8]
    assert same_bits(fit.returns, r) and fit.path_draws.shape[1] == T
    # mu_init starts from the log squares of the days that keep a return.
    observed = fit.y[~np.isnan(fit.y)]
    mu_init = next(row["slot"] - 1 for row in svmh.settings_table() if row["name"] == "mu_init")
    assert fit.settings[mu_init] == svmh.settings(svmh.log_squared(observed))[mu_init]
    assert fit.settings[mu_init] != svmh.settings(svmh.log_squared(r[~np.isnan(r)]))[mu_init]
    # Without the model a NaN is no missing day, but a refused return.
    with pytest.raises(svmh.InputError) as refused:
        svmh.fit(r, **QUICK)
    assert refused.value.identifier == "svmh:nonFiniteReturns"


def test_refusals_name_what_the_model_cannot_take():
    r = returns_with_gaps()
    X = regressor_frame()
    t = np.arange(T, dtype=float)
    with_nan = np.c_[np.sin(t), t]
    with_nan[4, 1] = np.nan
    shifted = X.assign(date=pd.bdate_range("2024-01-02", periods=T))
    cases = [  # (options, identifier, words of the message)
        (dict(tails="cauchy"), "svmh:badModel", "tails is 'cauchy', but must be normal or t"),
        (dict(mean="ar0"), "svmh:badModel", "mean is 'ar0', but must be none, constant or ar1 .. ar10"),
        (dict(tails=1), "svmh:badModel", "tails is 1, but must be 'normal' or 't'"),
        (dict(leverage="yes"), "svmh:badModel", "leverage is 'yes', but must be True or False"),
        (dict(regressors=X.iloc[:-1]), "svmh:badRegressors",
         "the regressors have 39 rows, but there are 40 returns"),
        (dict(regressors=with_nan), "svmh:badRegressors",
         "regressor 2 at t = 5 is nan, but every regressor must be finite"),
        (dict(mean="constant", regressors=X.assign(wave=2.0)), "svmh:badRegressors",
         "regressor 'wave' is constant, beside the mean's constant"),
        (dict(regressors=np.c_[np.ones(T), 2 * np.ones(T)]), "svmh:badRegressors",
         "regressor 2 is constant, beside another constant column"),
        (dict(regressors=shifted, dates=DAYS), "svmh:badRegressors",
         "regressors: row 1 is dated 2024-01-02, but return 1 is dated 2024-01-01"),
        (dict(regressors=X[["date"]]), "svmh:badRegressors", "no column of values"),
        (dict(tails="t", kernel="single"), "svmh:badModel",
         "are sampled by the block kernel only: drop kernel='single'"),
        (dict(mean="ar1", input="y"), "svmh:badModel", "they need input='returns' or 'prices', not 'y'"),
        (dict(nu_rate=1), "svmh:badArgument", "nu_rate belongs to a model on the returns"),
        (dict(tails="t", nu_rate=0), "svmh:badModel", "nu_rate is 0, but must be a finite number > 0"),
        (dict(tails="t", nu_rte=1), "svmh:unknownSetting", "unknown setting 'nu_rte'"),
        (dict(fix={"rho": 0.1}), "svmh:badModel",
         "fix holds rho, which only a model on the returns with leverage has"),
        (dict(tails="t", fix={"nu": 2}), "svmh:badSetting", "fix holds nu at 2, but it must be > 2"),
        (dict(fix={"eta": 1}), "svmh:unknownSetting", "fix names 'eta'"),
        (dict(fix="mu=0"), "svmh:badSetting", "fix is 'mu=0', but must be a dict"),
        (dict(fix={"mu": "0"}), "svmh:badSetting", "fix's mu must be a real number"),
    ]
    for options, identifier, words in cases:
        with pytest.raises(svmh.InputError) as refused:
            svmh.fit(r, **{**QUICK, **options})
        assert refused.value.identifier == identifier, options
        assert words in str(refused.value), (options, str(refused.value))
    # Every other day missing leaves no day with a previous return under ar1.
    gappy = np.where(np.arange(T) % 2 == 0, np.nan, 1.0)
    with pytest.raises(svmh.InputError) as refused:
        svmh.fit(gappy, mean="ar1", **QUICK)
    assert refused.value.identifier == "svmh:shortSeries"
    with pytest.raises(TypeError, match="regressors must be a real numeric matrix"):
        svmh.fit(r, regressors=[["a"]] * T, **QUICK)
    # A forecast of a mean of regressors needs their values on the days ahead.
    fit = svmh.fit(r, regressors=X, **QUICK)
    with pytest.raises(svmh.InputError) as refused:
        fit.predict(3)
    assert refused.value.identifier == "svmh:badModel"
    assert "give them with predict_regressors" in str(refused.value)


def test_a_forecast_given_the_regressors_days_ahead_is_the_tools(tmp_path):
    # An AR(2) mean beside two regressors: the tool's --predict-regressors
    # table to the bit, and said to be conditional on them.
    r = returns_with_gaps()
    series = pd.DataFrame({"date": DAYS, "r": r})
    x = regressor_frame()
    ahead_days = pd.bdate_range(DAYS[-1], periods=5)[1:]
    ahead = pd.DataFrame({"date": ahead_days, "wave": [0.5, -1.0, 2.0, 0.25],
                          "week day": [1.0, 2.0, 3.0, 4.0]})
    run_tool(tmp_path, "--returns", "--mean", "ar2", "--regressors",
             write_csv(tmp_path / "x.csv", x), "--seed", 5, "--iter", 90, "--burn", 10,
             "--thin", 2, "--params-out", tmp_path / "p.csv", "--predict", 3,
             "--predict-regressors", write_csv(tmp_path / "ahead.csv", ahead), "--predict-out",
             tmp_path / "f.csv", write_csv(tmp_path / "r.csv", series))
    fit = svmh.fit(series, mean="ar2", regressors=x, seed=5, iter=90, burn=10, thin=2,
                   progress=False)
    f = fit.predict(3, predict_regressors=ahead)
    assert f["conditional_on"] == "the given regressors"
    tools = pd.read_csv(tmp_path / "f.csv", index_col=0, float_precision="round_trip")
    assert list(tools.columns)[-1] == "conditional_on"
    assert (tools["conditional_on"] == "given regressors").all()
    frame = f["table"].drop(columns="date")
    assert same_bits(frame.to_numpy(), tools.drop(columns="conditional_on").to_numpy())
    # A matrix in place of the table takes no names nor dates: the same draws.
    g = fit.predict(3, predict_regressors=ahead[["wave", "week day"]].to_numpy())
    assert same_bits(g["returns"], f["returns"])
    refused = [  # (the days ahead, the identifier, words of the message)
        (ahead.iloc[:2], "svmh:badRegressors", "it has 2 rows, but the forecast of 3 days"),
        (ahead[["date", "week day", "wave"]], "svmh:badRegressors",
         "column 1 is week day, but the regressors' column 1 is wave"),
        (ahead.assign(date=DAYS[-4:]), "svmh:badRegressors", "must come after the series' last"),
        (ahead[["wave"]].to_numpy(), "svmh:badRegressors", "it has 1 columns, but the mean has 2"),
        (ahead.assign(wave=[0.5, np.inf, 2.0, 0.25]), "svmh:badRegressors", "is inf"),
    ]
    for days, identifier, words in refused:
        with pytest.raises(svmh.InputError) as caught:
            fit.predict(3, predict_regressors=days)
        assert caught.value.identifier == identifier, words
        assert words in str(caught.value)
    plain = svmh.fit(np.nan_to_num(r), mean="constant", **QUICK)
    with pytest.raises(svmh.InputError, match="the fit's mean has no regressors"):
        plain.predict(3, predict_regressors=ahead)


def test_saved_fit_loads_back_and_forecasts_as_the_tool(tmp_path):
    r = returns_with_gaps()
    series = pd.DataFrame({"date": DAYS, "r": r})
    run_tool(tmp_path, "--returns", "--tails", "t", "--mean", "ar1", "--chains", 2, "--seed", 5,
             "--iter", 90, "--burn", 10, "--thin", 2, "--params-out", tmp_path / "p.csv",
             "--paths-out", tmp_path / "h.csv", "--predict", 4, "--predict-out",
             tmp_path / "f.csv", "--predict-draws", tmp_path / "fd.csv", "--annualize", 252,
             write_csv(tmp_path / "r.csv", series))
    fit = svmh.fit(series, tails="t", mean="ar1", chains=2, seed=5, iter=90, burn=10, thin=2,
                   progress=False)
    fit.save(tmp_path / "fit.npz")
    back = svmh.load_fit(tmp_path / "fit.npz")
    assert back == fit and back.model == {"tails": "t", "leverage": False, "mean": "ar1",
                                          "regressor_names": []}
    assert back.parameter_names == ["phi", "mu", "sigma", "nu", "beta_0", "beta_1"]
    p, _ = tools_chains(tmp_path, 2)
    assert same_bits(back.param_draws, p)
    f = back.predict(4, annualize=252)
    assert same_bits(f["h"], loaded(tmp_path / "fd.csv"))
    tools = pd.read_csv(tmp_path / "f.csv", index_col=0, float_precision="round_trip")
    frame = f["table"].drop(columns="date")
    assert list(frame.columns) == list(tools.columns)
    assert same_bits(frame.to_numpy(), tools.to_numpy())
    with pytest.raises(svmh.InputError, match="k is the chi-square shape"):
        back.predict(4, k=2)
    # A record of the model on y, saved before these fields, loads with none.
    plain = svmh.fit(np.nan_to_num(r), **QUICK)
    assert plain.model is None and plain.regressors is None
    plain.save(tmp_path / "plain.npz")
    assert svmh.load_fit(tmp_path / "plain.npz") == plain
    assert plain.choices is None
    # The choices given are kept as given, and come back from the file.
    held = svmh.fit(r, tails="t", fix={"nu": 6, "mu": -0.5}, sigma2_prior="gamma",
                    sigma2_B=0.2, h0_scale=3, **QUICK)
    assert held.choices == {"sigma2_B": 0.2, "h0_scale": 3.0, "sigma2_prior": "gamma",
                            "fix": {"nu": 6.0, "mu": -0.5}}
    held.save(tmp_path / "held.npz")
    back = svmh.load_fit(tmp_path / "held.npz")
    assert back == held and back.choices == held.choices


def test_summary_xarray_and_plots_show_the_models_parameters(tmp_path, capsys):
    r = returns_with_gaps()
    fit = svmh.fit(pd.DataFrame({"date": DAYS, "r": r}), tails="t", mean="ar1",
                   regressors=regressor_frame(), chains=2, **QUICK)
    names = ["phi", "mu", "sigma", "nu", "beta_0", "beta_1", "beta_2", "beta_3"]
    assert fit.parameter_names == names
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        table = fit.summary()
        assert capsys.readouterr().out == ""  # printed only when asked
        # The draws alone, their columns named by names= or by a DataFrame's
        # labels (a list of them a chain), give the fit's own table.
        alone = [svmh.summary(fit.param_draws, fit.path_draws, chain=fit.chain, names=names),
                 svmh.summary(pd.DataFrame(fit.param_draws, columns=names), fit.path_draws,
                              chain=fit.chain),
                 svmh.summary([pd.DataFrame(fit.param_draws[fit.chain == c], columns=names)
                               for c in (1, 2)], [fit.path_draws[fit.chain == c] for c in (1, 2)])]
        fit.summary(print=True)
    assert list(table.index[:8]) == names and list(table.index[8:]) == \
        ["vol(1)", "vol(20)", "vol(40)"]
    for other in alone:
        pd.testing.assert_frame_equal(other, table, check_exact=True)
    assert not table.loc[names, ["rhat", "ess_bulk", "ess_tail"]].isna().any().any()
    nu = fit.param_draws[:, 3]
    assert table.loc["nu", "mean"] == pytest.approx(nu.mean(), rel=1e-12)
    printed = capsys.readouterr().out
    assert printed.startswith("quantity") and "\nbeta_3 " in printed
    assert printed.endswith("the mean x_t' beta: beta_0 constant, beta_1 previous return, "
                            "beta_2 wave, beta_3 week day\n")
    assert "returns with tails 't', mean 'ar1', 2 regressors" in repr(fit)
    xarray = pytest.importorskip("xarray")
    ds = fit.to_xarray()
    assert isinstance(ds, xarray.Dataset)
    for j, what in enumerate(names):
        assert same_bits(ds[what].values.ravel(), fit.param_draws[:, j]), what
    assert ds.attrs["tails"] == "t" and ds.attrs["mean"] == "ar1"
    pytest.importorskip("netCDF4")
    fit.to_netcdf(tmp_path / "fit.nc")
    posterior = xarray.open_dataset(tmp_path / "fit.nc", group="posterior")
    assert same_bits(posterior["beta_3"].values.ravel(), fit.param_draws[:, 7])
    assert (posterior.attrs["tails"], posterior.attrs["mean"], posterior.attrs["leverage"]) == \
        ("t", "ar1", 0)
    observed = xarray.open_dataset(tmp_path / "fit.nc", group="observed_data")
    assert same_bits(observed["returns"].values, fit.returns)
    pytest.importorskip("matplotlib")
    for ending in ("png", "svg"):
        figure = fit.plot(tmp_path / f"fit.{ending}", annualize=252)
        titles = [ax.get_title() for ax in figure.axes]
        described = names[:4] + ["beta_0 (constant)", "beta_1 (previous return)",
                                 "beta_2 (wave)", "beta_3 (week day)"]
        for what in described:
            assert f"trace of {what}" in titles and f"posterior density of {what}" in titles
        assert os.path.getsize(tmp_path / f"fit.{ending}") > 0
    mean_only = svmh.fit(r, mean="constant", **QUICK)
    figure = mean_only.plot(tmp_path / "forecast.png", forecast=5)
    assert any(ax.get_title().startswith("last ") for ax in figure.axes)
    assert not math.isnan(mean_only.predict(5)["vol_mean"][0])
