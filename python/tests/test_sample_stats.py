"""Fit.sample_stats and the sample_stats group: what the kernel's steps
accepted at each stored draw, at its chain and draw, read back with xarray
from the netCDF file and kept by Fit.save."""

import dataclasses
import os

import netCDF4
import numpy as np
import pytest
import xarray as xr

import svmh

SHORT = dict(burn=3, thin=1, progress=False)


@pytest.fixture(scope="module")
def returns():
    return np.random.default_rng(20260104).standard_t(5, size=61)


def test_each_chains_acceptance_is_what_moved_its_draws(returns):
    cases = [  # (options, the statistics)
        (dict(kernel="single"), ["path_accept_share", "phi_accept"]),
        (dict(kernel="block"), ["path_accept_share", "phi_accept", "interweave_accept"]),
        (dict(tails="t", leverage=True), ["path_accept_share", "phi_sigma_rho_accept",
                                          "interweave_accept", "nu_accept",
                                          "scale_accept_share"]),
    ]
    for options, names in cases:
        record = svmh.fit(returns, chains=3, iter=40, seed=5, **SHORT, **options)
        stats = record.sample_stats
        assert list(stats) == names, options
        phi_steps = stats["phi_accept"] if "phi_accept" in stats else stats["phi_sigma_rho_accept"]
        interweave = stats.get("interweave_accept", np.zeros_like(phi_steps))
        for c in range(3):
            phi = record.param_draws[record.chain == c + 1, 0]
            assert all(v.shape == (3, phi.size) for v in stats.values())
            moved = phi[1:] != phi[:-1]
            assert np.array_equal(moved, (phi_steps[c, 1:] == 1) | (interweave[c, 1:] == 1)), \
                (options, c)
        for what, values in stats.items():
            assert np.all((values >= 0) & (values <= 1)), (options, what)


def test_the_group_reads_back_over_chain_and_draw_from_zero(tmp_path, returns):
    record = svmh.fit(returns, chains=2, iter=12, thin=2, burn=2, seed=9, kernel="block",
                      progress=False)
    path = tmp_path / "fit.nc"
    record.to_netcdf(path)
    with xr.open_dataset(os.path.abspath(path), group="sample_stats") as ds:
        group = ds.load()
    assert sorted(group.data_vars) == sorted(record.sample_stats)
    assert list(group["chain"].values) == [0, 1]
    assert list(group["draw"].values) == list(range(5))
    for what, values in record.sample_stats.items():
        assert group[what].dims == ("chain", "draw")
        assert np.array_equal(group[what].values, values), what
        assert np.all((group[what].values >= 0) & (group[what].values <= 1)), what
        # Averaged over the two iterations of each draw's interval: halves.
        assert np.array_equal(group[what].values * 2, np.round(group[what].values * 2)) \
            or what == "path_accept_share"
    assert group.attrs["inference_library"] == "svmh"
    with netCDF4.Dataset(path) as file:
        assert file["sample_stats"]["phi_accept"].filters()["zlib"]
    # to_inference_data holds the same group.
    assert record.to_inference_data()["sample_stats"].identical(group)


def test_save_keeps_them_and_a_record_without_them_has_no_group(tmp_path, returns):
    record = svmh.fit(returns, iter=8, **SHORT)
    record.save(tmp_path / "fit.npz")
    back = svmh.load_fit(tmp_path / "fit.npz")
    assert back == record
    assert list(back.sample_stats) == list(record.sample_stats)
    for what, values in record.sample_stats.items():
        assert np.array_equal(back.sample_stats[what], values), what
    assert back != dataclasses.replace(
        record, sample_stats={**record.sample_stats, "phi_accept": 1 - record.sample_stats["phi_accept"]})
    # A record saved before the statistics were kept.
    older = dataclasses.replace(record, sample_stats=None)
    older.save(tmp_path / "older.npz")
    assert svmh.load_fit(tmp_path / "older.npz").sample_stats is None
    assert "sample_stats" not in older.to_inference_data()
