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
        record.to_netcdf(path)
        posterior = read_group(path, "posterior")
        assert list(posterior.data_vars) == ["phi", "mu", "sigma", "h", "volatility"]
        for name in ("phi", "mu", "sigma"):
            assert posterior[name].dims == ("chain", "draw")
        for name in ("h", "volatility"):
            assert posterior[name].dims == ("chain", "draw", "time")
        assert posterior["phi"].shape == (chains, n)
        assert list(posterior["chain"].values) == list(range(1, chains + 1))
        assert list(posterior["draw"].values) == list(range(n))
        assert list(posterior["time"].values) == list(range(1, T + 1))
        for c in range(1, chains + 1):
            rows = np.flatnonzero(record.chain == c)
            assert rows.size == n
            for d, row in enumerate(rows):
                cell = posterior.sel(chain=c, draw=d)
                for slot, name in enumerate(("phi", "mu", "sigma")):
                    assert cell[name].item() == record.param_draws[row, slot], (chains, c, d, name)
                assert np.array_equal(cell["h"].values, record.path_draws[row])
                assert np.array_equal(cell["volatility"].values,
                                      np.exp(record.path_draws[row] / 2))
        # What to_inference_data holds is what the file gives back.
        groups = record.to_inference_data()
        assert list(groups) == ["posterior", "observed_data", "sample_stats"]
        for name in ("phi", "h", "volatility"):
            assert np.array_equal(groups["posterior"][name].values, posterior[name].values)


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
    record.to_netcdf(path)
    with netCDF4.Dataset(path) as file:
        assert sorted(file.groups) == ["observed_data", "posterior", "sample_stats"]
        root_attributes = {name: file.getncattr(name) for name in file.ncattrs()}
    schema = {"created_at": record.created, "inference_library": "svmh",
              "inference_library_version": svmh.__version__}
    posterior, observed = read_group(path, "posterior"), read_group(path, "observed_data")
    for attrs in (root_attributes, posterior.attrs, observed.attrs):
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
    for c, seed in enumerate(attribute_list(attrs["seeds"]), start=1):
        p, h = svmh.sample(observed["y"].values, settings, int(attrs["n_iter"]),
                           int(attrs["n_burn"]), int(attrs["n_thin"]), seed,
                           kernel=attrs["kernel"], progress=False)
        chain = posterior.sel(chain=c)
        assert np.array_equal(p, np.c_[chain["phi"], chain["mu"], chain["sigma"]])
        assert np.array_equal(h, chain["h"].values)
    # A saved and loaded fit, and one of a single chain, whose seeds are one number.
    record.save(tmp_path / "fit.npz")
    svmh.load_fit(tmp_path / "fit.npz").to_netcdf(tmp_path / "back.nc")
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
