"""The stochastic-variance layer as a step of one's own sampler."""

from __future__ import annotations

from typing import TYPE_CHECKING

import numpy as np

from . import _svmh
from ._draws import _control, _series, _settings_vector
from ._errors import InputError

if TYPE_CHECKING:
    from numpy.typing import ArrayLike


class VolatilityLayer:
    """One sweep at a time of the stochastic-variance layer, on errors of one's own.

        e_t = exp(h_t/2) u_t,  u_t ~ N(0, 1),  h_{t+1} = mu + phi (h_t - mu) + sigma eta_t

    with the priors of `settings` (svmh.settings(); the defaults when None;
    k is not used). Each step() is one iteration of the block kernel on the
    errors as svmh.fit's model on the returns runs it with normal errors: the
    path in blocks, then mu, sigma and phi, twice. Between steps, update what
    the errors depend on (beta of a regression, say) with the current h:

        layer = svmh.VolatilityLayer(len(r), seed=1)
        for i in range(n):
            layer.step(r - X @ beta)
            beta = layer.draw_coefficients(r, X)   # or a draw of one's own

    A layer starts as a fit's chain: the path drawn at the settings'
    starting values, the stream seeded by `seed` (a 32-bit integer); one seed
    gives the same sweeps for any `threads`. Or it starts from h, phi, mu and
    sigma2 (all four). The library refuses a bad input with InputError
    (svmh:shortSeries for T < 2, svmh:sizeError for errors of another length,
    svmh:nonFiniteSeries for a NaN or infinite error, svmh:badArgument for a
    start out of range, the settings' own identifiers).
    """

    def __init__(self, T: int, seed: int = 1, settings: ArrayLike | None = None, *,
                 h: ArrayLike | None = None, phi: float | None = None,
                 mu: float | None = None, sigma2: float | None = None,
                 threads: int = 1) -> None:
        self._settings = _settings_vector(_svmh.settings_by_name([], None) if settings is None
                                          else settings)
        seed_value = _control("seed", seed)
        thread_count = _control("threads", threads)
        given = [v is not None for v in (h, phi, mu, sigma2)]
        if any(given) and not all(given):
            raise InputError("svmh:badArgument", "give all of h, phi, mu and sigma2, or none")
        if all(given):
            path = _series(h, "h")
            if path.size != _control("T", T):
                raise InputError("svmh:sizeError",
                                 f"h has {path.size} values, but T is {T}")
            self._state = _svmh.VarianceState.from_values(path, float(phi), float(mu),
                                                          float(sigma2), seed_value, thread_count)
        else:
            self._state = _svmh.VarianceState(_control("T", T), seed_value, self._settings,
                                              thread_count)

    def step(self, errors: ArrayLike) -> None:
        """One sweep given the errors e_t (T values): moves h, phi, mu and sigma."""
        self._state.step(_series(errors, "errors"), self._settings)

    def draw_coefficients(self, r: ArrayLike, X: ArrayLike, beta_mean: float = 0.0,
                          beta_var: float = 100.0) -> np.ndarray:
        """beta of r = X beta + e from its Gaussian full conditional given the
        current h, beta_j ~ N(beta_mean, beta_var) independently, drawn on the
        layer's stream: the step of svmh.fit's model with regressors."""
        design = np.asarray(X, dtype=np.float64)
        if design.ndim != 2:
            raise InputError("svmh:sizeError", f"X has shape {design.shape}, but must be T x p")
        return self._state.draw_coefficients(_series(r, "r"), np.asfortranarray(design),
                                             float(beta_mean), float(beta_var))

    @property
    def h(self) -> np.ndarray:
        """The path h_t (a copy)."""
        return self._state.h

    @property
    def phi(self) -> float:
        return self._state.phi

    @property
    def mu(self) -> float:
        return self._state.mu

    @property
    def sigma(self) -> float:
        return self._state.sigma

    @property
    def sigma2(self) -> float:
        return self._state.sigma2

    def __repr__(self) -> str:
        return (f"VolatilityLayer(T={self._state.h.size}, phi={self.phi:.4g}, "
                f"mu={self.mu:.4g}, sigma={self.sigma:.4g})")
