"""svmh.VolatilityLayer as a step of a regression sampler of one's own: with
the layer's beta step, svmh.fit's model with regressors bit for bit; with a
beta step on numpy's random numbers, the same posterior within Monte-Carlo
error; the library's refusals as InputError with their identifiers."""

import numpy as np
import pytest

import svmh

T = 150


def regression(seed=3):
    """r = 0.2 + 0.5 x + e, e with a stochastic variance (an AR(1) log-variance)."""
    rng = np.random.default_rng(seed)
    h = np.empty(T)
    h[0] = -0.5
    for t in range(1, T):
        h[t] = -0.5 + 0.9 * (h[t - 1] + 0.5) + 0.35 * rng.standard_normal()
    x = np.sin(np.arange(T) * 0.07) + 0.3 * rng.standard_normal(T)
    r = 0.2 + 0.5 * x + np.exp(h / 2) * rng.standard_normal(T)
    return r, np.column_stack([np.ones(T), x])


def errors_of(r, X, beta):
    """r - X beta, the columns summed in order as the model sums them."""
    m = X[:, 0] * beta[0]
    for j in range(1, X.shape[1]):
        m = m + X[:, j] * beta[j]
    return r - m


def user_chain(r, X, settings, seed, n_iter, n_burn, n_thin, draw_beta):
    """The sweep on r - X beta, then beta | h; rows (phi, mu, sigma, beta...)."""
    layer = svmh.VolatilityLayer(T, seed=seed, settings=settings)
    beta = np.zeros(X.shape[1])
    rows, paths = [], []
    for it in range(1, n_iter + 1):
        layer.step(errors_of(r, X, beta))
        beta = draw_beta(layer)
        if it > n_burn and (it - n_burn) % n_thin == 0:
            rows.append([layer.phi, layer.mu, layer.sigma, *beta])
            paths.append(layer.h)
    return np.array(rows), np.array(paths)


def fit_of(r, X, **controls):
    return svmh.fit(r, input="returns", regressors=X[:, 1:], mean="constant", tails="normal",
                    chains=1, progress=False, **controls)


def test_layer_with_its_beta_step_is_the_regressors_model_bit_for_bit():
    r, X = regression()
    f = fit_of(r, X, iter=300, burn=100, thin=2, seed=5)
    assert f.parameter_names == ["phi", "mu", "sigma", "beta_0", "beta_1"]
    params, paths = user_chain(r, X, f.settings, 5, 300, 100, 2,
                               lambda layer: layer.draw_coefficients(r, X))
    assert np.array_equal(params.view(np.uint64), f.param_draws.view(np.uint64))
    assert np.array_equal(paths.view(np.uint64), f.path_draws.view(np.uint64))


def own_beta_step(r, X, rng, beta_mean=0.0, beta_var=100.0):
    """beta | h ~ N(P^{-1} b, P^{-1}), P = I/v + X' W X, b = m/v + X' W r, W = exp(-h)."""
    def draw(layer):
        w = np.exp(-layer.h)
        P = np.eye(X.shape[1]) / beta_var + (X * w[:, None]).T @ X
        b = beta_mean / beta_var + (X * w[:, None]).T @ r
        L = np.linalg.cholesky(P)
        return np.linalg.solve(L.T, np.linalg.solve(L, b) + rng.standard_normal(X.shape[1]))
    return draw


def batch_means(x, batches=40):
    """The mean and its batch-means standard error."""
    means = x[: x.size // batches * batches].reshape(batches, -1).mean(axis=1)
    return means.mean(), means.std(ddof=1) / np.sqrt(batches)


def test_layer_with_an_own_beta_step_has_the_models_posterior():
    r, X = regression()
    f = fit_of(r, X, iter=8000, burn=500, thin=1, seed=2)
    params, _ = user_chain(r, X, f.settings, 9, 8000, 500, 1,
                           own_beta_step(r, X, np.random.default_rng(17)))
    for j, name in enumerate(f.parameter_names):
        ours, theirs = params[:, j], f.param_draws[:, j]
        for stat in (lambda x: x, lambda x: (x - x.mean()) ** 2):  # the means, the variances
            (a, se_a), (b, se_b) = batch_means(stat(ours)), batch_means(stat(theirs))
            assert abs(a - b) / np.hypot(se_a, se_b) < 4, (name, a, b)
    assert abs(params[:, 4].mean() - 0.5) < 0.2  # a posterior with content: the slope found


@pytest.mark.parametrize("call, identifier", [
    (lambda: svmh.VolatilityLayer(1), "svmh:shortSeries"),
    (lambda: svmh.VolatilityLayer(10, seed=2.0**40), "svmh:badControl"),
    (lambda: svmh.VolatilityLayer(10, settings=np.r_[1.0, -1.0, svmh.settings()[2:]]),
     "svmh:badSetting"),  # phi_a < 0
    (lambda: svmh.VolatilityLayer(3, h=[0.0, 0.0, 0.0], phi=1.0, mu=0.0, sigma2=0.1),
     "svmh:badArgument"),
    (lambda: svmh.VolatilityLayer(10).step(np.ones(9)), "svmh:sizeError"),
    (lambda: svmh.VolatilityLayer(3).step([1.0, np.nan, 1.0]), "svmh:nonFiniteSeries"),
    (lambda: svmh.VolatilityLayer(3).draw_coefficients(np.ones(3), np.ones((3, 1)), beta_var=0),
     "svmh:badModel"),
])
def test_layer_refusals(call, identifier):
    with pytest.raises(svmh.InputError) as refused:
        call()
    assert refused.value.identifier == identifier


def test_layers_of_one_seed_sweep_alike():
    r, _ = regression()
    a, b = svmh.VolatilityLayer(T, seed=4), svmh.VolatilityLayer(T, seed=4, threads=2)
    start = svmh.VolatilityLayer(T, seed=4, h=np.zeros(T), phi=0.9, mu=0.0, sigma2=0.1)
    assert start.phi == 0.9 and np.array_equal(start.h, np.zeros(T))
    for _ in range(5):
        a.step(r)
        b.step(r)
    assert (a.phi, a.mu, a.sigma) == (b.phi, b.mu, b.sigma) and np.array_equal(a.h, b.h)
