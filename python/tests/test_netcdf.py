"""Fit.to_netcdf and Fit.to_inference_data: the draws as InferenceData groups,
read back group by group: each draw where its chain and draw say, the dates
as the time coordinate, the run in the attributes, written whole or not at all
as every svmh file is (a symlink followed, the mode of an earlier file kept)."""

import datetime
import os
import subprocess
import sys
import textwrap

import netCDF4
import numpy as np
import pytest
import xarray as xr

import svmh

SHORT = dict(burn=3, thin=1, progress=False)
SETTING_NAMES = [row["name"] for row in svmh.settings_table()]


@pytest.fixture(scope="module")
def returns():
    return np.random.default_rng(20260101).standard_t(5, size=41)


def read_group(path, group):
    with xr.open_dataset(os.path.abspath(path), group=group) as ds:
        return ds.load()


def attribute_list(value):
    """A netCDF attribute of one number reads back as that number."""
    return [int(v) for v in np.atleast_1d(value)]


def test_each_draw_is_at_its_chain_and_draw(tmp_path, returns):
    cases = [  # (chains, iter, kernel): odd numbers of stored draws
        (1, 10, "single"),
        (3, 8, "single"),
        (2, 12, "block"),
    ]
    for chains, n_iter, kernel in cases:
        record = svmh.fit(returns, chains=chains, iter=n_iter, kernel=kernel, **SHORT)
        n, T = n_iter - SHORT["burn"], returns.size
        path = tmp_path / f"{chains}-{kernel}.nc"
        record.to_netcdf(path, volatility=True, posterior_predictive=True, precision="double")
        posterior = read_group(path, "posterior")
        assert list(posterior.data_vars) == ["phi", "mu", "sigma", "h", "volatility"]
        for name in ("phi", "mu", "sigma"):
            assert posterior[name].dims == ("chain", "draw")
        for name in ("h", "volatility"):
            assert posterior[name].dims == ("chain", "draw", "time")
        assert posterior["phi"].shape == (chains, n)
        for group in ("posterior", "posterior_predictive", "log_likelihood"):
            ds = read_group(path, group)
            assert list(ds["chain"].values) == list(range(chains)), group  # ArviZ's, from 0
            assert list(ds["draw"].values) == list(range(n)), group
            assert list(ds["time"].values) == list(range(1, T + 1)), group
        for c in range(chains):
            rows = np.flatnonzero(record.chain == c + 1)
            assert rows.size == n
            for d, row in enumerate(rows):
                cell = posterior.sel(chain=c, draw=d)
                for slot, name in enumerate(("phi", "mu", "sigma")):
                    assert cell[name].item() == record.param_draws[row, slot], (chains, c, d, name)
                assert np.array_equal(cell["h"].values, record.path_draws[row])
                assert np.array_equal(cell["volatility"].values,
                                      np.exp(record.path_draws[row] / 2))
        assert np.array_equal(posterior["phi"].values,
                              record.param_draws[:, 0].reshape(chains, n))
        # What to_inference_data holds is what the file gives back; by default
        # without the volatility and the replicates, and the days' draws
        # float32 rounded to 2**-10.
        groups = record.to_inference_data(volatility=True)
        assert list(groups) == ["posterior", "posterior_predictive", "log_likelihood",
                                "sample_stats", "observed_data"]
        for name in ("phi", "h", "volatility"):
            assert np.array_equal(groups["posterior"][name].values, posterior[name].values)
        record.to_netcdf(path)
        single = read_group(path, "posterior")
        assert list(single.data_vars) == ["phi", "mu", "sigma", "h"]
        assert single["h"].dtype == np.float32 and single["phi"].dtype == np.float64
        rounded = single["h"].values.astype(np.float64) * 1024
        assert np.array_equal(rounded, np.round(rounded))
        assert np.max(np.abs(single["h"].values - posterior["h"].values)) <= 2.0 ** -11
        with netCDF4.Dataset(path) as file:
            assert "posterior_predictive" not in file.groups
        assert np.array_equal(single["phi"].values, posterior["phi"].values)


def test_observed_data_and_the_dates_as_the_time_coordinate(tmp_path, returns):
    days = np.datetime64("1998-01-02") + np.arange(returns.size + 1)
    prices = 1000 * np.exp(np.cumsum(np.r_[0, returns] / 100))
    years = 1998 + np.arange(returns.size) / 252
    y = svmh.log_squared(returns)
    cases = [  # (what, data, input, dates, the time coordinate, the observed series)
        ("returns with days", returns, "returns", days[1:], days[1:], {"y": y, "returns": returns}),
        ("prices with days", prices, "prices", days, days[1:], {"y": None, "returns": None}),
        ("returns, decimal years", returns, "returns", years, years, {"y": y, "returns": returns}),
        ("y alone", y, "y", None, np.arange(1, returns.size + 1), {"y": y}),
    ]
    for what, data, kind, dates, time, series in cases:
        record = svmh.fit(data, input=kind, dates=dates, iter=6, **SHORT)
        path = tmp_path / "fit.nc"
        record.to_netcdf(path)
        observed = read_group(path, "observed_data")
        posterior = read_group(path, "posterior")
        assert sorted(observed.data_vars) == sorted(series), what
        expected = {"y": record.y, "returns": record.returns}
        for name, values in series.items():
            assert observed[name].dims == ("time",)
            assert np.array_equal(observed[name].values, expected[name]), (what, name)
            if values is not None:
                assert np.array_equal(observed[name].values, values), (what, name)
        for group in (observed, posterior):
            assert group["time"].dtype.kind == np.asarray(time).dtype.kind, what
            assert np.array_equal(group["time"].values, time), what


def test_the_groups_and_attributes_carry_the_whole_run(tmp_path, returns):
    record = svmh.fit(returns, chains=2, iter=9, seed=41, name="DAX 'percent' \"returns\"",
                      mu_var=50, phi_init=0.8, **SHORT)
    path = tmp_path / "fit.nc"
    record.to_netcdf(path, precision="double", posterior_predictive=True)
    with netCDF4.Dataset(path) as file:
        assert sorted(file.groups) == ["log_likelihood", "observed_data", "posterior",
                                       "posterior_predictive", "sample_stats"]
        root_attributes = {name: file.getncattr(name) for name in file.ncattrs()}
    schema = {"created_at": record.created, "inference_library": "svmh",
              "inference_library_version": svmh.__version__}
    posterior, observed = read_group(path, "posterior"), read_group(path, "observed_data")
    others = [read_group(path, g).attrs for g in ("posterior_predictive", "log_likelihood")]
    for attrs in (root_attributes, posterior.attrs, observed.attrs, *others):
        for name, value in schema.items():
            assert attrs[name] == value, name
    attrs = posterior.attrs
    assert [attrs[name] for name in SETTING_NAMES] == list(record.settings)
    assert attrs["mu_var"] == 50
    assert attribute_list(attrs["seeds"]) == [41, 42]
    assert (attrs["n_iter"], attrs["n_burn"], attrs["n_thin"]) == (9, 3, 1)
    assert (attrs["kernel"], attrs["name"], attrs["input"]) == ("single",
                                                                 record.name, "returns")
    # The file alone gives every chain again, bit for bit.
    settings = svmh.settings(**{name: attrs[name] for name in SETTING_NAMES})
    for c, seed in enumerate(attribute_list(attrs["seeds"])):  # chain c ran with seeds[c]
        p, h = svmh.sample(observed["y"].values, settings, int(attrs["n_iter"]),
                           int(attrs["n_burn"]), int(attrs["n_thin"]), seed,
                           kernel=attrs["kernel"], progress=False)
        chain = posterior.sel(chain=c)
        assert np.array_equal(p, np.c_[chain["phi"], chain["mu"], chain["sigma"]])
        assert np.array_equal(h, chain["h"].values)
    # A saved and loaded fit, and one of a single chain, whose seeds are one number.
    record.save(tmp_path / "fit.npz")
    svmh.load_fit(tmp_path / "fit.npz").to_netcdf(tmp_path / "back.nc", precision="double")
    back = read_group(tmp_path / "back.nc", "posterior")
    assert back.identical(posterior)
    single = svmh.fit(returns, iter=5, seed=7, **SHORT).to_inference_data()["posterior"]
    assert attribute_list(single.attrs["seeds"]) == [7]


def test_a_text_attribute_the_file_cannot_keep_is_refused(tmp_path, returns):
    record = svmh.fit(returns, iter=5, **SHORT)
    record.to_netcdf(tmp_path / "fit.nc")
    before = (tmp_path / "fit.nc").read_bytes()
    for name, complaint in [("DAX\0close", "NUL character"), ("DAX\udcff", "not text that UTF-8")]:
        record.name = name
        with pytest.raises(svmh.InputError, match=complaint) as refused:
            record.to_netcdf(tmp_path / "fit.nc")
        assert refused.value.identifier == "svmh:badArgument"
    assert (tmp_path / "fit.nc").read_bytes() == before
    record.name = "Zürich \u2603\nclose"  # anything else is kept as it is
    record.to_netcdf(tmp_path / "fit.nc")
    assert read_group(tmp_path / "fit.nc", "posterior").attrs["name"] == record.name


def test_a_failed_write_leaves_the_earlier_file_whole(tmp_path, returns, monkeypatch):
    record = svmh.fit(returns, iter=8, **SHORT)
    earlier = tmp_path / "fit.nc"
    record.to_netcdf(earlier)
    before = earlier.read_bytes()
    other = svmh.fit(returns, iter=8, seed=2, **SHORT)

    # A failure in the second group, once the first is written.
    prepare = xr.backends.NetCDF4DataStore.prepare_variable

    def fail_at_y(store, name, *args, **options):
        if name == "y":
            raise RuntimeError("planted failure")
        return prepare(store, name, *args, **options)

    with monkeypatch.context() as patched:
        patched.setattr(xr.backends.NetCDF4DataStore, "prepare_variable", fail_at_y)
        with pytest.raises(RuntimeError, match="planted failure"):
            other.to_netcdf(earlier)
    assert earlier.read_bytes() == before
    assert [p.name for p in tmp_path.iterdir()] == ["fit.nc"]

    # A failure on the disk: under a size limit smaller than the file (EFBIG).
    code = f"""
        import resource, numpy as np, svmh
        record = svmh.fit(np.arange(1.0, 400.0) % 7 - 3, iter=100, burn=0, thin=1, progress=False)
        resource.setrlimit(resource.RLIMIT_FSIZE, (100000, resource.RLIM_INFINITY))
        try:
            record.to_netcdf({str(earlier)!r})
        except OSError as e:
            print("refused:", e)
        """
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True,
                          text=True, env=os.environ, timeout=120)
    assert done.returncode == 0, done.stderr
    assert "refused: cannot write" in done.stdout and "File too large" in done.stdout
    assert earlier.read_bytes() == before
    assert [p.name for p in tmp_path.iterdir()] == ["fit.nc"]

    # A folder is refused, nothing hidden written into it.
    for folder in (tmp_path, str(tmp_path) + "/"):
        with pytest.raises(OSError, match="Is a directory"):
            other.to_netcdf(folder)
    assert [p.name for p in tmp_path.iterdir()] == ["fit.nc"]


def test_a_hostile_path_is_only_a_name(tmp_path, returns, monkeypatch):
    record = svmh.fit(returns, iter=5, **SHORT)
    monkeypatch.chdir(tmp_path)
    os.makedirs("http:/example.org")
    names = [
        "two words.nc",
        "it's \"quoted\".nc",
        "$(touch made_by_a_shell).nc",
        "`touch made_by_a_shell`; touch made_by_a_shell.nc",
        "fit.nc#mode=zarr,file",  # what the netCDF library reads as options in a URL
        "http://example.org/fit.nc",  # a relative path, not a server
        "-",
    ]
    for name in names:
        record.to_netcdf(name)
        assert os.path.isfile(name), name
        assert np.array_equal(read_group(name, "posterior")["phi"].values[0],
                              record.param_draws[:, 0]), name
    assert not os.path.exists("made_by_a_shell")
    assert sorted(os.listdir(".")) == sorted(["http:", *(n for n in names if "/" not in n)])
    assert os.listdir("http:/example.org") == ["fit.nc"]


def test_a_symlink_and_the_mode_of_an_earlier_file_are_kept(tmp_path, returns):
    record = svmh.fit(returns, iter=5, **SHORT)
    real, link = tmp_path / "real.nc", tmp_path / "link.nc"
    real.write_text("earlier")
    real.chmod(0o640)
    link.symlink_to(real.name)
    record.to_netcdf(link)
    assert link.is_symlink() and os.readlink(link) == real.name
    assert real.stat().st_mode & 0o777 == 0o640
    assert np.array_equal(read_group(real, "posterior")["phi"].values[0], record.param_draws[:, 0])
    assert sorted(p.name for p in tmp_path.iterdir()) == ["link.nc", "real.nc"]


def model_cases(returns):
    """(what, fit options, the data) of each kind of model: on y, and on the
    returns with a missing day (NaN, and under mean="ar1" the first day and
    the day after the NaN), t errors, leverage and a regressor."""
    gappy = returns.copy()
    gappy[7] = np.nan
    regressor = np.cos(np.arange(returns.size))
    return [
        ("the model on y", {}, returns),
        ("normal, ar1 mean", dict(mean="ar1"), gappy),
        ("t, leverage, a regressor", dict(tails="t", leverage=True, mean="constant",
                                          regressors=regressor), gappy),
    ]


def test_log_likelihood_is_the_librarys_over_the_observed_days(tmp_path, returns):
    for what, options, data in model_cases(returns):
        record = svmh.fit(data, chains=2, iter=12, seed=3, **options, **SHORT)
        path = tmp_path / "fit.nc"
        record.to_netcdf(path, precision="double")
        ll = read_group(path, "log_likelihood")
        observed = read_group(path, "observed_data")
        days = np.isfinite(record.y)
        assert days.sum() == {"the model on y": 41, "normal, ar1 mean": 38}.get(what, 40), what
        assert ll["y"].dims == ("chain", "draw", "time") and ll["y"].shape == (2, 9, days.sum())
        assert np.array_equal(ll["time"].values, observed["time"].values[days]), what
        assert np.isfinite(ll["y"].values).all(), what  # what loo needs
        model = None if record.model is None else {**record.model,
                                                   "regressors": record.regressors}
        library = svmh._svmh.log_likelihood(
            record.returns if model else record.y, record.param_draws, record.path_draws,
            record.settings[[r["name"] for r in svmh.settings_table()].index("k")], model)
        assert np.array_equal(ll["y"].values, library.reshape(2, 9, -1)[:, :, days]), what
        assert np.array_equal(observed["y"].values, record.y, equal_nan=True), what
        # One draw's sum over the days, directly from the model's law.
        h, p = record.path_draws[4], dict(zip(record.parameter_names, record.param_draws[4]))
        if what == "the model on y":  # exp(y - h) ~ chi-square(1), with dy = dw / w
            w = np.exp(record.y - h)  # chi-square(1): w^(-1/2) exp(-w/2) / sqrt(2 pi)
            direct = np.sum(-0.5 * np.log(2 * np.pi) - 0.5 * np.log(w) - w / 2 + np.log(w))
        elif what == "normal, ar1 mean":
            mean = p["beta_0"] + p["beta_1"] * np.r_[np.nan, record.returns[:-1]]
            z = (record.y - mean) / np.exp(h / 2)
            direct = np.nansum(-0.5 * np.log(2 * np.pi) - h / 2 - z * z / 2)
        else:
            continue  # the leverage t's integral: the library's own tests
        assert ll["y"].values[0, 4].sum() == pytest.approx(direct, rel=1e-12), what


def test_posterior_predictive_is_seeded_apart_and_drawn_from_the_model(tmp_path, returns):
    for what, options, data in model_cases(returns):
        record = svmh.fit(data, chains=2, iter=403, seed=3, **options, **SHORT)
        draws_before = record.param_draws.copy()
        groups = record.to_inference_data()
        pp = groups["posterior_predictive"]
        assert pp.attrs["seed"] == svmh._svmh.predictive_seed(3), what
        assert pp["y"].dims == ("chain", "draw", "time"), what
        assert pp["y"].shape == groups["log_likelihood"]["y"].shape, what
        assert np.array_equal(pp["time"].values, groups["log_likelihood"]["time"].values)
        assert np.isfinite(pp["y"].values).all(), what
        again = record.to_inference_data(seed=int(pp.attrs["seed"]))["posterior_predictive"]
        assert again.identical(pp), what
        other = record.to_inference_data(seed=4)["posterior_predictive"]
        assert not np.array_equal(other["y"].values, pp["y"].values), what
        assert np.array_equal(record.param_draws, draws_before)
        # The replicate against the model: exp(y_rep - h) ~ chi-square(1) with
        # mean 1 and variance 2; a normal return's standardised error mean 0,
        # variance 1.
        h = groups["posterior"]["h"].sel(time=pp["time"]).values
        if what == "the model on y":
            x, mean, sd = np.exp(pp["y"].values - h), 1, np.sqrt(2)
        elif what == "normal, ar1 mean":
            post = groups["posterior"]
            previous = xr.DataArray(np.r_[np.nan, record.returns[:-1]],
                                    coords={"time": post["time"]}).sel(time=pp["time"])
            m = post["beta_0"] + post["beta_1"] * previous
            x, mean, sd = ((pp["y"] - m) * np.exp(-h / 2)).values, 0, 1
        else:
            continue
        assert abs(x.mean() - mean) < 4.5 * sd / np.sqrt(x.size), what
        if what != "the model on y":
            assert abs(x.var() - 1) < 4.5 * np.sqrt(2 / x.size), what
        with pytest.raises(svmh.InputError, match="seed"):
            record.to_inference_data(seed=2**40)


def test_the_options_and_constant_data(tmp_path, returns):
    record = svmh.fit(model_cases(returns)[2][2], chains=2, iter=8, **model_cases(returns)[2][1],
                      **SHORT)
    path = tmp_path / "fit.nc"
    record.to_netcdf(path, log_likelihood=False, posterior_predictive=False)
    with netCDF4.Dataset(path) as file:
        assert sorted(file.groups) == ["constant_data", "observed_data", "posterior", "sample_stats"]
    constant = read_group(path, "constant_data")
    assert constant["regressors"].dims == ("time", "regressor")
    assert np.array_equal(constant["regressors"].values, record.regressors)
    assert list(read_group(path, "posterior").data_vars) == record.parameter_names + ["h"]
    for precision in ("float32", None, 1):
        with pytest.raises(svmh.InputError, match="precision") as refused:
            record.to_netcdf(path, precision=precision)
        assert refused.value.identifier == "svmh:badArgument"
    # Every variable of every group is compressed (zlib, shuffled).
    record.to_netcdf(path)
    with netCDF4.Dataset(path) as file:
        for group in file.groups.values():
            for variable in group.variables.values():
                if variable.dtype is str:
                    continue  # the regressors' names: HDF5 filters no text
                filters = variable.filters()
                assert filters["zlib"] and filters["shuffle"], (group.name, variable.name)


def test_a_run_that_is_all_burn_in_writes_its_chains_with_no_draws(tmp_path, returns):
    record = svmh.fit(returns, chains=2, iter=SHORT["burn"], **SHORT)
    assert dict(record.to_xarray().sizes) == {"chain": 2, "draw": 0, "time": returns.size}
    path = tmp_path / "fit.nc"
    record.to_netcdf(path, posterior_predictive=True)
    for group in ("posterior", "posterior_predictive", "log_likelihood", "sample_stats"):
        ds = read_group(path, group)
        assert list(ds["chain"].values) == [0, 1] and ds.sizes["draw"] == 0, group
