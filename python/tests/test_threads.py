"""The block kernel's path step on several threads: the draws of one thread,
bit for bit, for one chain, for chains that share the threads and for a
model on the returns; the single kernel's sweep takes none and is unmoved."""

import os

import numpy as np
import pytest

import svmh

SHORT = dict(iter=40, burn=10, thin=2, progress=False)


@pytest.fixture(scope="module")
def returns():
    prices = np.loadtxt(os.environ["SVMH_PRICES"], delimiter=",", skiprows=1)[:601, 1]
    return 100 * np.diff(np.log(prices))  # 600 days: many blocks of the path


def same_draws(a, b):
    return (np.array_equal(a.param_draws, b.param_draws)
            and np.array_equal(a.path_draws, b.path_draws))


@pytest.mark.parametrize("options", [
    dict(kernel="block"),
    dict(kernel="block", chains=2, seed=5),
    dict(tails="t", mean="constant"),
    dict(kernel="single"),
], ids=["block", "two block chains", "model on the returns", "single"])
def test_a_fits_draws_are_those_of_one_thread_for_any_threads(returns, options):
    chains = options.get("chains", 1)
    alone = svmh.fit(returns, threads=chains, **options, **SHORT)  # one path thread a chain
    for threads in (4, 8):
        assert same_draws(svmh.fit(returns, threads=threads, **options, **SHORT), alone), threads


def test_a_chains_draws_are_those_of_one_thread_for_any_threads(returns):
    y = svmh.log_squared(returns)
    s = svmh.settings(y)
    for kernel in ("block", "single"):
        p1, h1 = svmh.sample(y, s, 40, 10, 2, 3, kernel=kernel, progress=False)
        p4, h4 = svmh.sample(y, s, 40, 10, 2, 3, kernel=kernel, progress=False, threads=4)
        assert np.array_equal(p1, p4) and np.array_equal(h1, h4), kernel


def test_threads_are_counts_up_to_the_shared_tables_most(returns):
    most = int(svmh.shared_constants()["max_threads"])
    assert most == 1024
    svmh.fit(returns[:60], threads=most, iter=4, burn=0, thin=1, progress=False)
    for bad in (0, -1, most + 1, 1.5, "4", True, float("nan")):
        # A number is named in the refusal; a text or a flag is not one.
        said = "threads is .*, but must" if isinstance(bad, (int, float)) and bad is not True \
            else "threads must"
        with pytest.raises(svmh.InputError, match=said + " be a whole number from 1 to 1024") \
                as refused:
            svmh.fit(returns[:60], threads=bad, **SHORT)
        assert refused.value.identifier == "svmh:badArgument"
