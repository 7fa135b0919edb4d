"""The Python front end against the tool and the Octave module, bit for bit,
and its own behaviour: checks, interrupts, threads, the user layer."""

import os
import shutil
import subprocess
import threading
import warnings

import numpy as np
import pytest
from interrupted_child import interrupt_child

import svmh

SVMH = os.environ["SVMH_BINARY"]
DAX_Y = os.environ["SVMH_DAX_SERIES"]
PRICES = os.environ["SVMH_PRICES"]
MODULE_DIR = os.environ.get("SVMH_MODULE_DIR", "")


@pytest.fixture(scope="module")
def y():
    return np.loadtxt(DAX_Y)[:400]


def tool(tmp_path, *args):
    """Runs the tool; returns (status, stderr, params, paths), the draws as
    None when they are not CSV."""
    p, h = tmp_path / "p.csv", tmp_path / "h.csv"
    done = subprocess.run([SVMH, "--quiet", "--params-out", str(p), "--paths-out", str(h), *args],
                          capture_output=True, text=True)
    if done.returncode != 0 or "binary" in args:
        return done.returncode, done.stderr, None, None
    return 0, done.stderr, np.loadtxt(p, delimiter=",", skiprows=1, ndmin=2), \
        np.loadtxt(h, delimiter=",", skiprows=1, ndmin=2)


def same_bits(a, b):
    return a.shape == b.shape and np.array_equal(np.asarray(a).view(np.uint64),
                                                 np.asarray(b).view(np.uint64))


@pytest.mark.parametrize("kernel", ["single", "block"])
def test_draws_are_the_tools_bit_for_bit(tmp_path, y, kernel):
    series = tmp_path / "y.txt"
    np.savetxt(series, y, fmt="%.17g")
    status, err, p_tool, h_tool = tool(tmp_path, "--iter", "400", "--burn", "100", "--thin", "3",
                                       "--seed", "11", "--kernel", kernel, str(series))
    assert status == 0, err
    p, h = svmh.sample(y, svmh.settings(y), 400, 100, 3, 11, kernel=kernel, progress=False)
    assert p.dtype == np.float64 and h.dtype == np.float64
    assert same_bits(p, p_tool) and same_bits(h, h_tool)
    p_only, none = svmh.sample(y, svmh.settings(y), 400, 100, 3, 11, kernel=kernel,
                               progress=False, paths=False)
    assert none is None and same_bits(p_only, p)
    status, err, _, _ = tool(tmp_path, "--iter", "400", "--burn", "100", "--thin", "3", "--seed",
                             "11", "--kernel", kernel, "--format", "binary", str(series))
    assert status == 0, err
    assert same_bits(svmh.read_binary(tmp_path / "p.csv"), p)
    assert same_bits(svmh.read_binary(tmp_path / "h.csv"), h)


@pytest.mark.skipif(not MODULE_DIR or shutil.which("octave-cli") is None,
                    reason="the Octave module is not built")
def test_draws_are_the_octave_modules_bit_for_bit(tmp_path, y):
    series = tmp_path / "y.txt"
    np.savetxt(series, y, fmt="%.17g")
    out = tmp_path / "octave.txt"
    script = (f"addpath('{MODULE_DIR}'); y = load('{series}'); "
              f"evalc('[p, h] = svmh_block(y, svmh_settings(y), 300, 50, 2, 5);'); "
              f"f = fopen('{out}', 'w'); fprintf(f, '%.17g\\n', [p(:); h(:)]); fclose(f);")
    subprocess.run(["octave-cli", "-q", "--no-init-file", "--no-site-file", "--eval", script],
                   check=True, capture_output=True)
    p, h = svmh.sample(y, svmh.settings(y), 300, 50, 2, 5, kernel="block", progress=False)
    octave = np.loadtxt(out)
    assert same_bits(np.concatenate([p.ravel(order="F"), h.ravel(order="F")]), octave)


def test_refusals_carry_the_modules_identifiers_and_the_tools_messages(tmp_path, y):
    series = tmp_path / "y.txt"
    np.savetxt(series, y, fmt="%.17g")
    s = svmh.settings(y)
    cases = [  # (call arguments, tool arguments, identifier)
        ((y, s, 100, 10, 0, 1), ["--thin", "0"], "svmh:badThin"),
        ((y, s, 100, -1, 1, 1), ["--burn", "-1"], "svmh:negativeBurn"),
        ((y, s, 10, 20, 1, 1), ["--iter", "10", "--burn", "20"], "svmh:burnExceedsIter"),
        ((y, np.r_[s[:4], 0.0, s[5:]], 100, 10, 1, 1), ["--mu-var", "0"], "svmh:badSetting"),
        ((y, np.r_[s[:7], 1.5, s[8:]], 100, 10, 1, 1), ["--phi01-init", "1.5"], "svmh:badSetting"),
        ((np.r_[y[:5], np.nan, y[6:]], s, 100, 10, 1, 1), None, "svmh:nonFiniteSeries"),
    ]
    for call, tool_args, identifier in cases:
        with pytest.raises(svmh.InputError) as refused:
            svmh.sample(*call, progress=False)
        assert refused.value.identifier == identifier
        assert isinstance(refused.value, ValueError)
        if tool_args is not None:
            defaults = ["--iter", "100", "--burn", "10", "--thin", "1", "--seed", "1"]
            done = subprocess.run([SVMH, "--quiet", *defaults, *tool_args,
                                   "--params-out", str(tmp_path / "x.csv"), str(series)],
                                  capture_output=True, text=True)
            assert done.returncode == 2
            # The same refusal, the tool naming its options where sample names its arguments.
            said = str(refused.value)
            for name, option in (("n_iter", "--iter"), ("n_burn", "--burn"), ("n_thin", "--thin")):
                said = said.replace(name, option)
            assert done.stderr == f"svmh: {said} [{identifier}]\n"
    for bad, kind in [(("a", "b"), TypeError), (np.array([1 + 2j, 3j]), TypeError),
                      (np.ones((2, 3)), ValueError), (np.ones((1, 5)), ValueError)]:
        with pytest.raises(kind):
            svmh.sample(bad, s, 100, 10, 1, 1, progress=False)
    with pytest.raises(TypeError, match="n_iter must be a real numeric scalar"):
        svmh.sample(y, s, "100", 10, 1, 1)
    with pytest.raises(svmh.InputError, match="seed is 1e\\+10, but must be finite"):
        svmh.sample(y, s, 100, 10, 1, 1e10)
    with pytest.raises(svmh.InputError) as short_settings:
        svmh.sample(y, s[:9], 100, 10, 1, 1)
    assert short_settings.value.identifier == "svmh:badSettings"
    # A column is taken as a series; integers are converted.
    p_col, _ = svmh.sample(y.reshape(-1, 1), s, 50, 0, 1, 1, progress=False)
    p_vec, _ = svmh.sample(y, s, 50, 0, 1, 1, progress=False)
    assert same_bits(p_col, p_vec)


def test_a_failed_run_raises_the_modules_error(y):
    # A start at phi = -0.4 with mu below the data: phi's search for a proposal ends the run.
    s = svmh.settings(y[:200], phi01_init=0.3, mu_init=0)
    with pytest.raises(svmh.RunError) as failed:
        svmh.sample(y[:200], s, 5, 0, 1, 1, progress=False)
    assert failed.value.identifier == "svmh:phiProposalsExhausted"
    assert "consecutive proposals" in str(failed.value)


def test_ctrl_c_raises_keyboard_interrupt_within_a_second_and_the_interpreter_goes_on():
    seconds, after, status = interrupt_child(f"""
        import sys, time, numpy as np, svmh
        y = np.loadtxt({DAX_Y!r})
        s = svmh.settings(y)
        print("sampling", flush=True)
        try:
            svmh.sample(y, s, 10**8, 0, 1000, 1, progress=False)
        except KeyboardInterrupt:
            print("interrupted %.3f" % time.monotonic(), flush=True)
        p, _ = svmh.sample(y[:100], svmh.settings(y[:100]), 50, 0, 1, 2, progress=False)
        print("usable", p.shape[0], flush=True)
        """)
    assert seconds < 1.0
    assert after == ["usable", "50"] and status == 0


def test_threads_run_chains_side_by_side_with_the_serial_bits(y):
    s = svmh.settings(y)
    serial = [svmh.sample(y, s, 3000, 0, 10, seed, progress=False) for seed in (1, 2, 3)]
    results = [None] * 3

    def chain(i):
        results[i] = svmh.sample(y, s, 3000, 0, 10, i + 1, progress=False)

    threads = [threading.Thread(target=chain, args=(i,)) for i in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for (p, h), (ps, hs) in zip(results, serial):
        assert same_bits(p, ps) and same_bits(h, hs)
    # While a long chain runs in a thread, this one keeps running Python: a
    # sampler holding the interpreter's lock would leave it a few ticks at most.
    long_run = threading.Thread(target=svmh.sample, args=(y, s, 60000, 0, 100, 9),
                                kwargs={"progress": False})
    long_run.start()
    ticks = 0
    while long_run.is_alive():
        ticks += 1
    assert ticks > 200000, f"only {ticks} ticks beside the sampler: the lock was held"


def test_settings_log_squared_and_the_table(tmp_path):
    table = svmh.settings_table()
    assert [r["name"] for r in table] == ["k", "phi_a", "phi_b", "mu_mean", "mu_var",
                                          "sigma2_shape", "sigma2_rate", "phi01_init",
                                          "mu_init", "sigma2_init"]
    assert np.array_equal(svmh.settings(), [r["default"] for r in table])
    s = svmh.settings(phi_a=10, mu_var=4, phi_init=0.3)
    assert (s[1], s[4], s[7]) == (10, 4, 0.65)
    for bad, identifier in [({"phi": 0.9}, "svmh:unknownSetting"), ({"mu_var": 0}, "svmh:badSetting"),
                            ({"phi_init": 1}, "svmh:badSetting"), ({"sigma2_rate": -1}, "svmh:badSetting")]:
        with pytest.raises(svmh.InputError) as refused:
            svmh.settings(**bad)
        assert refused.value.identifier == identifier
    # Returns in: the tool's --returns and its start from the series, to the bit.
    prices = np.loadtxt(PRICES, delimiter=",", skiprows=1)[:, 4]
    r = 100 * np.diff(np.log(prices))
    returns = tmp_path / "r.txt"
    np.savetxt(returns, r, fmt="%.17g")
    status, err, p_tool, _ = tool(tmp_path, "--returns", "--iter", "300", "--burn", "100",
                                  "--thin", "2", "--seed", "4", str(returns))
    assert status == 0, err
    y = svmh.log_squared(r)
    p, _ = svmh.sample(y, svmh.settings(y), 300, 100, 2, 4, progress=False)
    assert same_bits(p, p_tool)
    with pytest.raises(svmh.InputError, match="return 2 is nan"):
        svmh.log_squared([1.0, np.nan])


def tool_fields(name, r, several):
    """A row as the tool prints it, field by field."""
    fields = [name, *("%.4g" % r[k] for k in ("mean", "sd", "q05", "q50", "q95")),
              "%.0f" % r["ess"], "%.2g" % r["mcse"]]
    if several:
        fields += ["%.4f" % r["rhat"], "%.0f" % r["ess_bulk"], "%.0f" % r["ess_tail"]]
    return fields


@pytest.mark.parametrize("chains", [1, 3])
def test_summary_is_the_tools_to_the_bit(tmp_path, y, capsys, chains):
    # An odd number of draws a chain (the halves drop the middle one) and an
    # odd T (the middle time is the library's).
    series = tmp_path / "y.txt"
    np.savetxt(series, y[:401], fmt="%.17g")
    done = subprocess.run([SVMH, "--quiet", "--iter", "1201", "--burn", "0", "--thin", "1",
                           "--seed", "5", "--chains", str(chains), "--summary", "--params-out",
                           str(tmp_path / "p.csv"), str(series)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    s = svmh.settings(y[:401])
    draws = [svmh.sample(y[:401], s, 1201, 0, 1, 5 + i, progress=False) for i in range(chains)]
    capsys.readouterr()
    with warnings.catch_warnings(record=True) as said:
        warnings.simplefilter("always")
        rows = svmh.summary([p for p, _ in draws], [h for _, h in draws], print=True)
    printed = capsys.readouterr().out
    lines = done.stdout.splitlines(True)
    assert printed == "".join(line for line in lines if not line.startswith("warning:"))
    table = [line.split() for line in lines[1:] if not line.startswith("warning:")]
    assert table == [tool_fields(name, r, chains > 1) for name, r in rows.iterrows()]
    assert len(rows) == 6 and rows.loc["phi", "ess"] > 0
    # The same warnings, in the same words, each of its own class.
    ours = [(w.category, "warning: " + str(w.message) + "\n") for w in said
            if issubclass(w.category, (svmh.LowESSWarning, svmh.HighRhatWarning))]
    assert ours == [(svmh.LowESSWarning if "effective sample size" in line else svmh.HighRhatWarning,
                     line) for line in lines if line.startswith("warning:")]
    assert chains == 1 or any(c is svmh.HighRhatWarning for c, _ in ours)  # short chains disagree
    assert rows["rhat"].isna().all() == (chains == 1)


def test_summary_warns_of_chains_apart(y):
    draws = [svmh.sample(y, svmh.settings(y), 1001, 0, 1, seed, progress=False)[0]
             for seed in (5, 6)]
    shifted = [draws[0], draws[1] + [0.0, 1.0, 0.0]]
    with pytest.warns(svmh.HighRhatWarning, match="mu"):
        svmh.summary(shifted, quiet=True)


def test_forecasts_have_the_ar1_law_and_the_tools_draws(tmp_path, y):
    n = 100000
    p = np.tile([0.9, -0.5, 0.3], (n, 1))
    h = np.full((n, 1), 1.2)
    f = svmh.predict(p, h, 10, seed=3)
    for H in (1, 10):
        mean = -0.5 + 0.9 ** H * (1.2 + 0.5)
        var = 0.09 * (1 - 0.9 ** (2 * H)) / (1 - 0.81)
        assert abs(f["h"][:, H - 1].mean() - mean) / np.sqrt(var / n) < 4.5
        assert abs(f["h"][:, H - 1].var() - var) / (var * np.sqrt(2 / n)) < 4.5
    # The tool's --predict draws, for the same draws and forecast seed.
    series = tmp_path / "y.txt"
    np.savetxt(series, y, fmt="%.17g")
    done = subprocess.run([SVMH, "--quiet", "--iter", "300", "--burn", "100", "--thin", "2",
                           "--seed", "8", "--predict", "5", "--predict-seed", "21",
                           "--predict-draws", str(tmp_path / "f.csv"), "--params-out",
                           str(tmp_path / "p.csv"), str(series)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    p, h = svmh.sample(y, svmh.settings(y), 300, 100, 2, 8, progress=False)
    mine = svmh.predict(p, h, 5, seed=21)
    assert same_bits(mine["h"], np.loadtxt(tmp_path / "f.csv", delimiter=",", skiprows=1))
    assert np.all(mine["vol_q05"] < mine["vol_q95"])


def test_the_fit_record_reproduces_itself_and_converts_to_xarray(tmp_path):
    data = np.loadtxt(PRICES, delimiter=",", skiprows=1)
    record = svmh.fit(data[:400, 1], input="prices", dates=data[:400, 0], name="DAX", chains=2,
                      iter=600, burn=100, thin=2, progress=False, phi_init=0.9)
    assert record.param_draws.shape == (500, 3) and record.path_draws.shape == (500, 399)
    assert list(np.unique(record.chain)) == [1, 2] and record.seeds == [1, 2]
    for i, seed in enumerate(record.seeds):
        p, h = svmh.sample(record.y, record.settings, record.n_iter, record.n_burn,
                           record.n_thin, seed, progress=False)
        assert same_bits(p, record.param_draws[record.chain == i + 1])
        assert same_bits(h, record.path_draws[record.chain == i + 1])
    record.save(tmp_path / "fit.npz")
    back = svmh.load_fit(tmp_path / "fit.npz")
    for field in ("param_draws", "path_draws", "chain", "y", "returns", "dates", "settings"):
        assert np.array_equal(getattr(back, field), getattr(record, field)), field
    assert (back.seeds, back.kernel, back.name, back.version) == (record.seeds, "single", "DAX",
                                                                  svmh.__version__)
    ds = record.to_xarray()
    assert dict(ds.sizes) == {"chain": 2, "draw": 250, "time": 399}
    assert np.array_equal(ds["phi"].sel(chain=2).values, record.param_draws[record.chain == 2, 0])
    assert np.array_equal(ds["time"].values, data[1:400, 0])
    assert ds.attrs["seeds"] == [1, 2]
    table = record.vol_table(annualize=252)
    assert np.all(table["vol_q05"] <= table["vol_q50"])
    assert np.all(table["vol_q50"] <= table["vol_q95"])
    res = record.residuals()
    assert res.shape == (399,) and 0.7 < res.std() < 1.4  # a short run, the coup day of 1991 in it
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        rows = record.summary(quiet=True)
    assert not np.isnan(rows.loc["phi", "rhat"])
    assert record.predict(5)["h"].shape == (500, 5)
