"""Every refusal of the Python layer names the argument at fault, before any
work, instead of a NaN table, a zero forecast or an error from deep inside."""

import math

import numpy as np
import pytest

import svmh


@pytest.fixture(scope="module")
def draws():
    rng = np.random.default_rng(4)
    p = np.c_[0.9 + 0.01 * rng.standard_normal(40), rng.standard_normal(40),
              0.2 + 0.01 * rng.random(40)]
    h = rng.standard_normal((40, 12))
    return p, h


@pytest.fixture(scope="module")
def record():
    r = np.sin(np.arange(60) * 0.7) + 0.3 * np.cos(np.arange(60) * 1.9)
    return svmh.fit(r, iter=40, burn=0, thin=1, progress=False)


def test_refusals_name_the_argument(draws, record):
    p, h = draws
    cases = [  # (what is wrong, the call, the argument the message names)
        ("k is 0", lambda: svmh.predict(p, h, 3, k=0), "k is 0"),
        ("k is -1", lambda: svmh.predict(p, h, 3, k=-1), "k is -1"),
        ("k is NaN", lambda: svmh.predict(p, h, 3, k=math.nan), "k is nan"),
        ("k is a text", lambda: svmh.predict(p, h, 3, k="1"), "k is '1'"),
        ("annualize Inf", lambda: svmh.predict(p, h, 3, annualize=math.inf), "annualize"),
        ("annualize 0", lambda: svmh.predict(p, h, 3, annualize=0), "annualize"),
        ("annualize -1", lambda: svmh.predict(p, h, 3, annualize=-1), "annualize"),
        ("annualize NaN", lambda: svmh.predict(p, h, 3, annualize=math.nan), "annualize"),
        ("annualize Inf in the table", lambda: record.vol_table(annualize=math.inf), "annualize"),
        ("annualize -1 in the table", lambda: record.vol_table(annualize=-1), "annualize"),
        ("annualize NaN in the table", lambda: record.vol_table(annualize=math.nan), "annualize"),
        ("horizon 0", lambda: svmh.predict(p, h, 0), "horizon"),
        ("a fit's forecast, k 0", lambda: record.predict(2, k=0), "k is 0"),
        ("chain of 2 for 40 rows", lambda: svmh.summary(p, h, chain=[1, 2], quiet=True),
         "chain has 2 values, but param_draws has 40 rows"),
        ("chains of 5 and 35 draws",
         lambda: svmh.summary(p, h, chain=[1] * 5 + [2] * 35, quiet=True), "5, 35 draws"),
        ("chains of 5 and 35 draws, as lists", lambda: svmh.summary([p[:5], p[5:]], quiet=True),
         "5, 35 draws"),
        ("a path for every draw", lambda: svmh.summary([p[:20], p[20:]], [h[:20], h[20:30]],
                                                        quiet=True), "path_draws"),
        ("four columns unnamed", lambda: svmh.summary(np.c_[p, p[:, 0]], h),
         "param_draws has 4 columns, but only the model on y's three (phi, mu, sigma) go "
         "unnamed: give names="),
        ("names of two for three columns", lambda: svmh.summary(p, h, names=["a", "b"]),
         "n_keep x 2 draws of a, b"),
        ("names a text", lambda: svmh.summary(p, h, names="phi"), "names is 'phi'"),
        ("names not texts", lambda: svmh.summary(p, h, names=[1, 2, 3]), "names is [1, 2, 3]"),
        ("a name twice", lambda: svmh.summary(p, h, names=["a", "b", "a"]), "a name twice"),
        ("no chain", lambda: svmh.fit(np.ones(50), chains=0, progress=False), "chains is 0"),
        ("no thread", lambda: svmh.fit(np.ones(50), threads=0, progress=False), "threads is 0"),
        ("threads past the table's most",
         lambda: svmh.fit(np.ones(50), threads=1025, progress=False),
         "threads is 1025, but must be a whole number from 1 to 1024"),
        ("threads of a chain 2.5",
         lambda: svmh.sample(np.ones(50), svmh.settings(), 20, 0, 1, 1, threads=2.5),
         "threads is 2.5"),
        ("scale a text", lambda: svmh.fit(np.ones(50), input="prices", scale="a"), "scale"),
        ("seeds above 32 bits",
         lambda: svmh.fit(np.arange(50.0), seed=2147483647, chains=2, progress=False),
         "seed 2147483647 with chains 2"),
    ]
    for what, call, named in cases:
        with pytest.raises(svmh.InputError) as refused:
            call()
        assert named in str(refused.value), (what, str(refused.value))
        assert refused.value.identifier.startswith("svmh:"), what


def test_one_return_is_too_few():
    with pytest.raises(svmh.InputError, match="at least two returns"):
        svmh.fit(np.array([101.0, 102.0]), input="prices", progress=False)


def test_limits_are_the_shared_tables_in_every_front_end(record):
    """The limits the tool holds (--chains, --predict) from the library's shared
    constants, with one identifier a refusal, as Octave's functions give them."""
    limits = svmh.shared_constants()
    most_chains, most_days = int(limits["max_chains"]), int(limits["max_horizon"])
    cases = [  # (the call, the identifier, the message's words)
        (lambda: svmh.fit(np.ones(50), chains=most_chains + 1, progress=False),
         "svmh:badArgument", f"chains is {most_chains + 1}, but must be a whole number from 1 to {most_chains}"),
        (lambda: record.predict(most_days + 1), "svmh:badArgument",
         f"horizon is {most_days + 1}, but must be a whole number from 1 to {most_days} days"),
        (lambda: svmh.roll(np.ones(80), 60, chains=most_chains + 1, quiet=True),
         "svmh:badArgument", f"chains is {most_chains + 1}"),
        (lambda: svmh.fit(np.arange(50.0), seed=2147483647, chains=2, progress=False),
         "svmh:badControl", "seed 2147483647 with chains 2"),
    ]
    for call, identifier, words in cases:
        with pytest.raises(svmh.InputError) as refused:
            call()
        assert refused.value.identifier == identifier, words
        assert words in str(refused.value), str(refused.value)


def test_controls_are_truncated_before_they_are_checked():
    """The run controls are read as the module reads them, truncated toward 0,
    and only then checked: a burn-in of 10.9 with 10 iterations is 10 of 10."""
    y = np.sin(np.arange(40.0)) - 1
    a = svmh.fit(y, input="y", iter=30, burn=10.9, thin=5.9, progress=False)
    b = svmh.fit(y, input="y", iter=30, burn=10, thin=5, progress=False)
    assert a.param_draws.shape == (4, 3)
    assert np.array_equal(a.param_draws, b.param_draws)
    edge = svmh.fit(y, input="y", iter=10.2, burn=10.9, thin=1, progress=False)
    assert edge.param_draws.shape == (0, 3)
