"""What svmh.fit keeps of its draws: thinned paths, h_T alone, h0 and the t
errors' scales, each the full run's rows, none of them moving a draw; the
forecast from every draw's h_T; the record saved and exported with them."""

import os

import numpy as np
import pytest

import svmh

DAX_Y = os.environ["SVMH_DAX_SERIES"]
# The chains are short: the summary's warnings of a small ess and a high R-hat are expected.
pytestmark = [pytest.mark.filterwarnings("ignore::svmh.LowESSWarning"),
              pytest.mark.filterwarnings("ignore::svmh.HighRhatWarning")]
RUN = dict(iter=460, burn=100, thin=3, chains=2, progress=False, tails="t")  # 120 draws a chain


@pytest.fixture(scope="module")
def returns():
    return np.loadtxt(DAX_Y)[:150]


@pytest.fixture(scope="module")
def full(returns):
    return svmh.fit(returns, **RUN)


def chain_rows(fit_record, rows):
    """The rows `rows` of each chain's stored draws, chains stacked."""
    n = fit_record.param_draws.shape[0] // len(fit_record.seeds)
    return np.concatenate([c * n + np.asarray(rows) for c in range(len(fit_record.seeds))])


@pytest.mark.parametrize("options", [
    dict(thin_paths=1), dict(thin_paths=2), dict(thin_paths=7), dict(thin_paths=120),
    dict(thin_paths=121), dict(paths="last"), dict(keep="h0,scales", thin_paths=5),
    dict(keep=["h0"], paths="last")])
def test_kept_rows_are_the_full_runs_rows_and_no_draw_moves(returns, full, options):
    kept = svmh.fit(returns, **RUN, **options)
    n = 120
    thin = options.get("thin_paths", 1)
    rows = chain_rows(full, range(0, n, thin))
    assert np.array_equal(kept.param_draws, full.param_draws)
    assert np.array_equal(kept.last_h, full.path_draws[:, -1])
    want = full.path_draws[:, -1:] if options.get("paths") == "last" else full.path_draws[rows]
    assert np.array_equal(kept.path_draws, want)
    assert np.array_equal(kept.path_chain, full.chain[rows])
    keep = options.get("keep") or ""
    assert (kept.h0 is None) == ("h0" not in keep)
    if kept.h0 is not None:
        assert np.array_equal(kept.h0, full.path_draws[:, 0])
    assert (kept.scales is None) == ("scales" not in keep)
    if kept.scales is not None:
        assert kept.scales.shape == (len(rows), full.path_draws.shape[1])
        assert np.all(kept.scales > 0)
    # A forecast starts from every draw's h_T, whatever the paths kept.
    assert np.array_equal(kept.predict(4)["h"], full.predict(4)["h"])


def test_the_summary_of_thinned_paths_is_over_the_kept_paths(returns, full, tmp_path):
    thinned = svmh.fit(returns, **RUN, thin_paths=4)
    rows = chain_rows(full, range(0, 120, 4))
    by_hand = svmh.summary(full.param_draws, full.path_draws, chain=full.chain,
                           names=full.parameter_names)
    own = svmh.summary([p for p in np.split(full.param_draws[rows], 2)],
                       [h for h in np.split(full.path_draws[rows], 2)],
                       names=full.parameter_names)
    got = thinned.summary()
    assert got.loc[["phi", "nu"]].equals(by_hand.loc[["phi", "nu"]])
    vol = [q for q in got.index if q.startswith("vol(")]
    assert vol and got.loc[vol].equals(own.loc[vol])
    last = svmh.fit(returns, **RUN, paths="last")
    assert not any(q.startswith("vol(") for q in last.summary().index)
    thinned.plot(tmp_path / "thinned.png")  # the band over the kept paths
    for refused in (last.vol_table, lambda: last.plot(tmp_path / "last.png")):
        with pytest.raises(svmh.InputError, match="every day of the paths"):
            refused()


def test_kept_draws_are_saved_and_exported(returns, tmp_path):
    kept = svmh.fit(returns, **RUN, thin_paths=3, keep="h0,scales")
    kept.save(tmp_path / "fit.npz")
    back = svmh.load_fit(tmp_path / "fit.npz")
    assert back == kept and back.thin_paths == 3 and np.array_equal(back.scales, kept.scales)
    groups = kept.to_inference_data()
    assert "log_likelihood" not in groups and "posterior_predictive" not in groups
    posterior = groups["posterior"]
    assert posterior["h0"].dims == ("chain", "draw")
    assert np.array_equal(posterior["h0"].values.ravel(), kept.h0)
    assert posterior["lambda"].dims == ("chain", "path_draw", "time")
    assert np.array_equal(posterior["lambda"].values.reshape(kept.scales.shape), kept.scales)
    assert list(posterior["path_draw"].values[:3]) == [0, 3, 6]
    with pytest.raises(svmh.InputError, match="whole path"):
        kept.to_inference_data(log_likelihood=True)
