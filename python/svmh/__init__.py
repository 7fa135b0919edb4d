"""svmh: exact Markov chain Monte Carlo for the stochastic-volatility model.

    h_t = mu + phi (h_{t-1} - mu) + sigma eta_t,   exp(y_t - h_t) ~ chi-square(k)

with (phi+1)/2 ~ Beta(phi_a, phi_b), mu ~ N(mu_mean, mu_var) and
1/sigma^2 ~ Gamma(sigma2_shape, rate sigma2_rate). The same inputs and seed
give the same draws as the svmh tool and the Octave module, bit for bit.

    import svmh
    y = svmh.log_squared(returns)                 # log(d^2 + c), d demeaned
    s = svmh.settings(y, phi_init=0.9)            # named priors, mu_init from y
    p, h = svmh.sample(y, s, 22000, 2000, 20, 1)  # (phi, mu, sigma) draws and paths
    svmh.summary(p, h)                            # a DataFrame; print=True prints the table too
    fit = svmh.fit(returns, chains=4)             # the whole run as a record
    fit = svmh.fit(df, column="DAX", input="prices")  # a DataFrame's column, its dates
    fit.summary(), fit.vol_table()                # pandas DataFrames, the tool's columns
    fit.to_xarray()                               # chain, draw and time dimensions
    fit = svmh.fit(df, column="DAX", tails="t", mean="ar1")  # a model of the returns
    fit.parameter_names                           # phi, mu, sigma, nu, beta_0, beta_1
    r0 = svmh.roll(series, "2020-01-02", tails="normal")  # out-of-sample forecasts
    r1 = svmh.roll(series, "2020-01-02", tails="t")       # of every day after it
    r1.table, r1.to_csv("t.csv")                  # their scores; the tool's --roll-out
    r1.scores()                                   # summed up a day ahead
    svmh.compare({"normal": r0, "t": r1}).plot()  # log-score differences, PIT histograms

The model of the returns themselves, r_t = x_t' beta + exp(h_t/2) e_t with
normal or Student-t errors, a mean of a constant, the previous return and
regressors, and missing days (NaN), is chosen by any of svmh.fit's tails=,
leverage=, mean= and regressors= and sampled by the block kernel.

svmh.VolatilityLayer(T, seed) is one sweep at a time of the stochastic-variance
layer on errors of one's own (a regression's, say), for samplers that add
steps of their own around it.

In a notebook a Fit, a Roll and a Comparison show as a compact HTML table
(the model, the data, the draws, and the summary or scores); the public
functions carry type hints (the package ships py.typed).
"""

from ._binary import read_binary
from ._draws import (
    error_table,
    log_squared,
    predict,
    sample,
    settings,
    settings_table,
    shared_constants,
    summary,
)
from ._errors import (
    FrozenPointsWarning,
    HighRhatWarning,
    InputError,
    LowESSWarning,
    NonFiniteDrawsWarning,
    RunError,
)
from ._fit import Fit, fit, load_fit, to_xarray
from ._roll import Comparison, Roll, compare, roll, roll_origin
from ._volatility import VolatilityLayer
from ._svmh import version as __version__

__all__ = [
    "Comparison",
    "Fit",
    "FrozenPointsWarning",
    "HighRhatWarning",
    "InputError",
    "LowESSWarning",
    "NonFiniteDrawsWarning",
    "Roll",
    "RunError",
    "VolatilityLayer",
    "compare",
    "error_table",
    "fit",
    "load_fit",
    "log_squared",
    "predict",
    "read_binary",
    "sample",
    "roll",
    "roll_origin",
    "settings",
    "settings_table",
    "shared_constants",
    "summary",
    "to_xarray",
]
