"""The fit record: a whole run that remembers itself, and its xarray form."""

from __future__ import annotations

import dataclasses
import datetime
import io
import json
import math
import os
from collections.abc import Sequence
from typing import TYPE_CHECKING, Any

import numpy as np

from . import _dates, _draws, _frames, _notebook, _progress, _returns, _svmh, _tables
from ._svmh import version as _version

if TYPE_CHECKING:
    import matplotlib.figure
    import pandas as pd
    import xarray as xr
    from numpy.typing import ArrayLike

# The run of a fit by default and the scale of returns from prices: the
# library's shared table, which the tool and svmh_fit read too.
_SHARED = _svmh.shared_constants()


@dataclasses.dataclass(eq=False, repr=False)
class Fit:
    """A fitted series: the draws of every chain and all that made them.

    param_draws (chains stacked, n x 3, or a column each of
    parameter_names), path_draws (n x T) and chain (each row's chain, from
    1); y, returns (None for input "y"), dates, settings, n_iter, n_burn,
    n_thin, seeds, kernel, name, input, version, created; model and
    regressors for a model on the returns themselves (None for the model on
    y): model a dict of tails, leverage, mean and regressor_names,
    regressors the T x q matrix given; sample_stats a dict of each
    statistic of the stored draws to its chains x draws array (what the
    kernel's Metropolis-Hastings steps accepted, averaged over the n_thin
    iterations that end at each draw: path_accept_share, phi_accept, ...;
    None for a record saved before they were kept). For the model on y,
    sample(fit.y, fit.settings, fit.n_iter, fit.n_burn, fit.n_thin,
    fit.seeds[i]) gives chain i + 1 again, bit for bit; for one on the
    returns, y is the returns the chains ran on: those given, with the days
    without a mean (under mean="ar1", the first and each one after a missing
    day) made missing (NaN). Two records are ==
    when every field is (arrays by value, NaN equal to NaN), as a record and
    the one load_fit reads back from its save are; repr shows what the fit
    is, not its arrays.

    What the fit kept of its paths: with thin_paths N the rows of
    path_draws are the stored draws 0, N, 2N, ... of each chain (chains
    stacked, path_chain each row's chain), and with paths "last" each row is
    h_T alone (n x 1); last_h is h_T of every stored draw (None for a record
    saved before it was kept), h0 (keep "h0") h_1 of every stored draw, and
    scales (keep "scales", Student-t errors) the scales l_t of each kept
    path's draw, as path_draws' rows; None when not kept.

    choices holds the law of sigma2 and the held parameters as given
    (sigma2_prior, sigma2_B, h0_scale, fix: {"phi": 0.98}), which settings'
    ten slots do not; None when none was given (the defaults).
    """

    param_draws: np.ndarray
    path_draws: np.ndarray
    chain: np.ndarray
    y: np.ndarray
    returns: np.ndarray | None
    dates: np.ndarray | None
    settings: np.ndarray
    n_iter: int
    n_burn: int
    n_thin: int
    seeds: list[int]
    kernel: str
    name: str
    input: str
    version: str
    created: str
    model: dict[str, Any] | None = None
    regressors: np.ndarray | None = None
    sample_stats: dict[str, np.ndarray] | None = None
    last_h: np.ndarray | None = None
    h0: np.ndarray | None = None
    scales: np.ndarray | None = None
    thin_paths: int = 1
    paths: str = "all"
    choices: dict[str, Any] | None = None

    @property
    def full_paths(self) -> bool:
        """Whether path_draws holds every stored draw's whole path."""
        return self.thin_paths == 1 and self.paths == "all"

    @property
    def path_chain(self) -> np.ndarray:
        """The chain (from 1) of each row of path_draws."""
        chains = len(self.seeds)
        return np.repeat(np.arange(1, chains + 1), np.shape(self.path_draws)[0] // max(chains, 1))

    def _whole_days(self, what: str) -> None:
        if self.paths != "all":
            raise _draws.InputError("svmh:badArgument",
                                    f"{what} needs every day of the paths, but the fit kept "
                                    "h_T alone (paths='last')")

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Fit):
            return NotImplemented
        return all(_same_value(getattr(self, f.name), getattr(other, f.name))
                   for f in dataclasses.fields(self))

    def __repr__(self) -> str:
        chains = len(self.seeds)
        draws = np.shape(self.param_draws)[0] // chains if chains else 0
        span = _tables.span_text(self.dates)
        model = ""
        if self.model is not None:
            q = 0 if self.regressors is None else np.shape(self.regressors)[1]
            model = (f", returns with tails {self.model['tails']!r}, mean {self.model['mean']!r}"
                     f"{', leverage' if self.model['leverage'] else ''}"
                     f"{f', {q} regressor' + ('s' if q != 1 else '') if q else ''}")
        return (f"<svmh.Fit {self.name!r} from {self.input}: T={np.shape(self.y)[0]}, "
                f"{chains} chain{'s' if chains != 1 else ''} x {draws} draws, kernel "
                f"{self.kernel!r}{model}, {'dates ' + span if span else 'no dates'}>")

    def _repr_html_(self) -> str:
        """The fit in a notebook: its model, data and draws, and its summary."""
        return _notebook.fit_html(self)

    @property
    def parameter_names(self) -> list[str]:
        """The columns of param_draws: phi, mu, sigma, then those of a model on
        the returns, nu (tails "t"), rho (leverage), beta_0, beta_1, ... (the
        constant, the previous return, the regressors, in that order)."""
        return _returns.parameter_names(self)

    def summary(self, *, times: ArrayLike | None = None, print: bool = False,
                quiet: bool | None = None) -> pd.DataFrame:
        """The summary of every chain's draws as a pandas DataFrame, a row a
        quantity (phi, mu, sigma, the model's nu, rho, beta_j, vol(t)) and the
        columns mean, sd, q05, q50, q95, ess, mcse, rhat, ess_bulk, ess_tail:
        svmh.summary(fit, ...), which see for what it warns and raises.

        times   the days of the vol(t) rows, from 1 (the first, middle and last)
        print   True prints the tool's table too (by default nothing is printed)
        quiet   earlier versions' switch: quiet=False is print=True"""
        return _draws.summary(self, times=times, print=print, quiet=quiet)

    def predict(self, horizon: int, *, seed: int | None = None, k: float | None = None,
                annualize: float = 1, predict_regressors: Any = None,
                risk_levels: Sequence[float] | None = None) -> dict[str, Any]:
        """Forecasts of the next `horizon` days from every stored draw, with the
        fit's k and by default the forecast seed of the tool (-seed - 1 of the
        fit's first seed): svmh.predict(fit, horizon, ...), which see for the
        options (seed, k, annualize, risk_levels). Returns a dict of the draws
        (h, returns), each day's value at risk and expected shortfall (var, es)
        and the forecast table ("table", a DataFrame indexed by step, dated
        where the fit's dates are daily: the days after the last). A model with regressors
        needs predict_regressors, their values on the days ahead (svmh.predict). Raises
        InputError for a bad horizon or option, ImportError when pandas cannot be imported."""
        return _draws.predict(self, horizon, seed=seed, k=k, annualize=annualize,
                              predict_regressors=predict_regressors, risk_levels=risk_levels)

    def vol_table(self, annualize: float = 1) -> pd.DataFrame:
        """The volatility exp(h_t/2) times sqrt(annualize): its 5/50/95%
        posterior quantiles at each t over every chain's draws, the values of
        svmh --vol-out to the bit (the library's table).

        Returns a pandas DataFrame with the columns of --vol-out, vol_q05,
        vol_q50 and vol_q95, indexed by the fit's dates (named date) or by t =
        1..T without them; no rows when no draw was stored. Raises InputError
        for annualize outside 1..1e6, ImportError when pandas cannot be
        imported. (It used to return a dict of time, q05, median and q95.)"""
        _tables.pandas_for("Fit.vol_table")
        self._whole_days("Fit.vol_table")
        q05, q50, q95 = _svmh.volatility_table(
            [np.asfortranarray(self.path_draws, dtype=np.float64)],
            _draws._real("annualize", annualize))
        return _tables.volatility_frame(q05, q50, q95, self.dates, "Fit.vol_table")

    def residuals(self) -> np.ndarray:
        """The residuals d_t / exp(m_t / 2), d the demeaned returns and m_t the
        posterior median of h_t, standard normal under the model with k = 1:
        a float64 array of T values. Raises InputError for a fit made from y,
        which has no returns, and for a fit of a model on the returns, whose
        residuals are not made by this version."""
        if self.returns is None:
            raise _draws.InputError("svmh:badArgument",
                                    "the fit was made from y, not from returns, so it has no residuals")
        if self.model is not None:
            raise _draws.InputError("svmh:badArgument",
                                    "the residuals of a model on the returns themselves are not "
                                    "made yet: Fit.residuals standardises the returns of the "
                                    "model on y")
        self._whole_days("Fit.residuals")
        return _svmh.residuals(
            np.asarray(self.returns, dtype=np.float64),
            [np.asfortranarray(self.path_draws, dtype=np.float64)])

    def to_xarray(self) -> xr.Dataset:
        """The draws as an xarray.Dataset over chain, draw and time:
        svmh.to_xarray(fit), which see."""
        return to_xarray(self)

    def plot(self, file: str | os.PathLike | None = None, *, annualize: float = 1,
             name: str | None = None, units: str | None = None,
             forecast: dict[str, Any] | int | None = None) -> matplotlib.figure.Figure:
        """The traces (one colour a chain) and densities of phi, mu and sigma
        (and of a model on the returns' nu, rho and beta_j, a row each), and
        the volatility's posterior median with its 5-95% band over time,
        drawn with matplotlib.

        file       None: a pyplot figure, to be shown; else the picture is
                   written there, its format by the ending (.png, .pdf or
                   .svg), whole or not at all (an earlier file is kept if it
                   fails)
        annualize  the volatility times sqrt(annualize) (252 for daily returns)
        name       the series' name for the titles (the fit's by default)
        units      the volatility's unit for its axis ("percent" for a fit of
                   prices by default)
        forecast   a result of predict, or a horizon for fit.predict: the
                   forecast's median and band continue after the last day,
                   with a panel of the last days large

        Returns the matplotlib Figure. Raises InputError for another ending or
        an option out of range (before anything is drawn) and OSError naming
        the file when it cannot be written."""
        from . import _plot

        self._whole_days("Fit.plot")
        return _plot.plot(self, file, annualize=annualize, name=name, units=units,
                          forecast=forecast)

    def plot_residuals(self, file: str | os.PathLike | None = None, *,
                       name: str | None = None) -> matplotlib.figure.Figure:
        """The QQ plot of the residuals against the normal law, their law under
        the model with k = 1: points on the diagonal where the model holds.

        file   None: a pyplot figure, to be shown; else written there, as plot
        name   the series' name for the title (the fit's by default)

        Returns the Figure. Raises InputError for a fit that has no residuals
        (one made from y, or of a model on the returns) or another ending."""
        from . import _plot

        return _plot.plot_residuals(self, file, name=name)

    def save(self, path: str | os.PathLike) -> None:
        """Writes the record to the file `path` (exactly that name; .npz is the
        usual ending) that load_fit reads back whole. Written as the tool writes
        its files: complete or not at all, an earlier file of that name kept
        if the save fails. Raises OSError naming the file when it cannot."""
        meta = {f.name: getattr(self, f.name) for f in dataclasses.fields(self)
                if not isinstance(getattr(self, f.name), np.ndarray) and f.name not in
                ("returns", "dates", "sample_stats")}
        arrays = {f.name: getattr(self, f.name) for f in dataclasses.fields(self)
                  if isinstance(getattr(self, f.name), np.ndarray)}
        if self.returns is not None:
            arrays["returns"] = np.asarray(self.returns)
        if self.dates is not None:
            arrays["dates"] = _dates.checked(self.dates, np.shape(self.y)[0])
        if self.sample_stats is not None:
            meta["sample_stats"] = list(self.sample_stats)  # their names, in order
            arrays.update({_STATS_PREFIX + what: np.asarray(v)
                           for what, v in self.sample_stats.items()})
        content = io.BytesIO()
        np.savez(content, meta=np.array(json.dumps(meta)), **arrays)
        _svmh.write_file(os.fspath(path), content.getvalue())

    def to_inference_data(self, volatility: bool = False, log_likelihood: bool | None = None,
                          posterior_predictive: bool | None = None,
                          seed: int | None = None) -> dict[str, xr.Dataset]:
        """The draws as ArviZ's InferenceData groups: a dict of xarray
        Datasets, chain and draw numbered from 0 in each. posterior (phi, mu,
        sigma, the model's nu, rho, beta_j; h, and exp(h/2) as volatility
        with volatility=True), posterior_predictive (y, a replicated series
        from each draw on a stream of its own: the seed given, by default
        svmh's of the first chain's seed), log_likelihood (y, each day's log
        density given the draw), both over the observed days (a model on the
        returns leaves its missing days out), observed_data (y, and the
        returns as given) and constant_data (a model's regressors). Either of
        the two per-draw groups is left out with its option False; by default
        (None) both are made when the fit kept every draw's whole path, which
        they need. The posterior holds h0 and lambda (the scales) when the fit
        kept them; thinned paths (thin_paths N) lie over path_draw, the
        stored draws 0, N, 2N, ..., and h_T alone (paths "last") over
        last_day. See svmh._inference_data."""
        from ._inference_data import inference_data

        return inference_data(self, volatility=volatility, log_likelihood=log_likelihood,
                              posterior_predictive=posterior_predictive, seed=seed)

    def to_netcdf(self, path: str | os.PathLike, volatility: bool = False,
                  log_likelihood: bool | None = None, posterior_predictive: bool = False,
                  seed: int | None = None, precision: str = "single") -> None:
        """Writes the groups of to_inference_data (the same options) to the
        netCDF-4 file `path`, which arviz.from_netcdf reads, every variable
        compressed (zlib, level 4, shuffled). The replicated series
        (posterior_predictive) are left out unless asked for, as the
        volatility is: the posterior and the seed remake them. precision
        "single" (the default) keeps the values of each draw on each day (h,
        volatility, log_likelihood, posterior_predictive) as float32 rounded
        to 2**-10, under a thousandth, far below their posterior spread,
        which makes the file a fifth of their bytes; "double" keeps them
        exactly. Complete or not at all, as save."""
        from ._inference_data import to_netcdf

        to_netcdf(self, path, precision=precision, volatility=volatility,
                  log_likelihood=log_likelihood, posterior_predictive=posterior_predictive,
                  seed=seed)


# The saved arrays of Fit.sample_stats: this prefix and the statistic's name.
_STATS_PREFIX = "sample_stats."


def _same_value(a, b):
    """Whether two fields of records hold the same: arrays by shape and value
    (NaN equal to NaN, dates equal to dates), dicts by keys and values, the
    rest by ==."""
    if a is None or b is None:
        return a is None and b is None
    if isinstance(a, dict) or isinstance(b, dict):
        return (isinstance(a, dict) and isinstance(b, dict) and a.keys() == b.keys()
                and all(_same_value(a[k], b[k]) for k in a))
    if not isinstance(a, np.ndarray) and not isinstance(b, np.ndarray):
        return bool(a == b)
    a, b = np.asarray(a), np.asarray(b)
    if a.shape != b.shape:
        return False
    numbers = "biuf"
    if (a.dtype.kind in numbers and b.dtype.kind in numbers) or a.dtype.kind == b.dtype.kind == "M":
        return bool(np.array_equal(a, b, equal_nan=a.dtype.kind in "fM" or b.dtype.kind in "fM"))
    if a.dtype.kind in numbers + "M" or b.dtype.kind in numbers + "M":
        return False  # numbers against dates, or against texts
    return bool(np.array_equal(a, b))


def load_fit(path: str | os.PathLike) -> Fit:
    """The record that Fit.save wrote to `path`: a Fit equal (==) to the one
    saved. (A name saved by earlier versions, which added .npz to a name
    without it, is found under that name.) Raises OSError when the file
    cannot be read, ValueError when it holds no saved record."""
    path = os.fspath(path)
    if not os.path.exists(path) and os.path.exists(path + ".npz"):
        path += ".npz"
    no_record = ValueError(f"{path} holds no fit that Fit.save wrote")
    try:
        data = np.load(path, allow_pickle=False)
    except ValueError:  # neither .npy nor .npz: a text, a pickle
        raise no_record from None
    if not isinstance(data, np.lib.npyio.NpzFile):
        raise no_record
    with data:
        if "meta" not in data.files:
            raise no_record
        meta = json.loads(str(data["meta"]))
        values = {name: data[name] for name in data.files
                  if name != "meta" and not name.startswith(_STATS_PREFIX)}
        if "sample_stats" in meta:
            meta["sample_stats"] = {what: data[_STATS_PREFIX + what]
                                    for what in meta["sample_stats"]}
    values.setdefault("returns", None)
    values.setdefault("dates", None)
    return Fit(**values, **meta)


def fit(data: ArrayLike | pd.Series | pd.DataFrame, *, input: str = "returns",
        scale: float = _SHARED["price_scale"], iter: int = int(_SHARED["n_iter"]),
        burn: int = int(_SHARED["n_burn"]), thin: int = int(_SHARED["n_thin"]),
        seed: int = int(_SHARED["seed"]), chains: int = int(_SHARED["chains"]),
        kernel: str | None = None, progress: bool = True, dates: ArrayLike | str | None = None,
        name: str | None = None, threads: int | None = None, column: str | None = None,
        tails: str | None = None, leverage: bool | None = None, mean: str | None = None,
        regressors: ArrayLike | pd.DataFrame | None = None, thin_paths: int = 1,
        paths: str = "all", keep: str | Sequence[str] | None = None,
        sigma2_prior: str | None = None, fix: dict[str, float] | None = None,
        **setting_names: float) -> Fit:
    """Fits the model to a series with defaults for everything; returns a Fit.

    data      one series: a 1-D array (or a T x 1 column), a pandas Series,
              whose index gives the dates (a DatetimeIndex, say), or a
              DataFrame's column (svmh.fit(df, column="DAX")), chosen as the
              tool's --column chooses: the name exactly, else in any case (A-Z) when
              one column matches; without column=, the one column besides the
              dates. A DataFrame's dates: its first column named date or time
              (in any case), else its index.
    column    the DataFrame's column of the series (a table only)
    progress  True (the default): a tqdm bar of every chain's iterations
              where tqdm is installed and standard error is a terminal or a
              notebook's (there a widget), else the line "svmh: iterations
              done 1200/88000, about 2 min left" on standard error (redrawn
              on a terminal; in a log the first line and one a quarter of
              the run); False: none; or a callable of (done, total,
              seconds), the iterations done of every chain together after
              so many seconds, called on the caller's thread at most five
              times a second and, when the fit ends whole, last with done ==
              total; an exception it raises stops every chain and is raised
              here
    dates     one date a value of the input (numbers, numpy datetimes,
              datetime.date or ISO texts), or the name of a DataFrame's column
              of dates (as --date-column); given, they win over an index.
              Dates, from here or an index, must each come after the one
              before, none missing (NaT, NaN): InputError svmh:badDates
    name      the series' name; by default the column's or the Series' name
    tails, leverage, mean, regressors
              a model of the returns themselves, r_t = x_t' beta +
              exp(h_t/2) e_t, in place of the model of their log squares; any
              of them chooses it (input "returns" or "prices", the block
              kernel). tails "normal" or "t" (unit-variance Student-t errors
              of nu degrees of freedom), leverage True or False (corr(e_t,
              eta_t) = rho, the return's shock with the next volatility shock),
              mean "none", "constant" or "ar1" .. "ar10" (an AR(p) mean: a
              constant and the p previous returns), regressors a numeric T x q matrix or a DataFrame (a
              column a regressor but its dates': a column named date or time,
              else its index, checked against the series' dates when both
              have them; one row a return, so one fewer than the prices)
              whose columns follow the mean's own in x_t. A
              missing day is then NaN (an empty cell of a DataFrame), which the
              path crosses by the AR(1) alone; under "arP" the first p days,
              and a day with a missing one among its p before, have no mean,
              so they are missing too. The draws' columns: phi, mu, sigma, nu, rho,
              beta_0, ... (Fit.parameter_names); mu_init starts from the log
              squares of the days that keep a return. Each beta_j ~
              N(beta_mean, beta_var).
    sigma2_prior, fix, sigma2_B, h0_scale
              the law of sigma2 ("inverse_gamma" or "gamma", B by
              sigma2_B=), parameters held at values, a dict such as
              fix={"mu": 0, "phi": 0.98}, and the law of h_0 (a number):
              see the library's table below
    The fit's options, as svmh and svmh_fit take them (the library's table):
      input     what the series holds: returns (in percent for the default
                priors), prices (made scale * diff(log p)) or y itself
                [returns]
      scale     the factor of the log returns of prices [100]
      iter      iterations to run [22000]
      burn      burn-in (>= 0): the first iterations, never stored [2000]
      thin      thinning (>= 1): of the iterations after the burn-in, one in so
                many is stored [20]
      seed      seed of the first chain, a 32-bit integer: chain i runs with
                seed + i - 1 [1]
      chains    chains, side by side in threads [1, at most 64]
      threads   the most threads the fit uses: the chains side by side, the
                block kernel's path step of each on threads / chains
                (at least 1); the draws are the same for any number [one a
                chain, at most 1024]
      kernel    the chain: single, a Metropolis-Hastings step for each point of
                the path, or block, the path in blocks with mu, sigma and phi
                drawn again in the non-centred form [single; block for a model
                on the returns]
      thin_paths the paths' thinning (>= 1): the paths of the stored draws 1, N
                + 1, 2N + 1, ... of each chain are kept: the parameters and h_T
                are kept for every stored draw [1]
      paths     what each kept path holds: all, h_t of every day, or last, h_T
                alone (memory of the draws, not of the draws times the days)
                [all]
      keep      further draws kept, comma-separated: h0, the path's first day
                h_1 of every stored draw, and scales, the Student-t errors'
                scales l_t of each kept path's draw [none]
    The priors and starts of a model on the returns (the library's table):
      nu_rate    rate of the exponential prior on nu - 2 (> 0) [0.1]
      nu_init    starting nu (> 2) [10]
      rho_a      first Beta shape of the prior on (rho+1)/2 (> 0) [4]
      rho_b      second Beta shape of that prior (> 0) [4]
      rho_init   starting rho, in (-1, 1) [0]
      beta_mean  prior mean of each beta_j [0]
      beta_var   prior variance of each beta_j (> 0) [100]
    The law of sigma2 and held parameters, of any model (the library's table):
      sigma2_prior   the law of sigma2: inverse_gamma, 1/sigma2 ~
                     Gamma(sigma2_shape, rate sigma2_rate), or gamma, sigma2 ~
                     Gamma(1/2, rate 1/(2 sigma2_B)), under which sigma is
                     half-normal of scale sqrt(sigma2_B) [inverse_gamma]
      sigma2_B       B of the gamma law of sigma2, its mean (> 0; with
                     sigma2_prior gamma) [1]
      h0_scale       the law of h_0, the first day's log-volatility: N(mu,
                     h0_scale sigma2) (> 0); by default the stationary N(mu,
                     sigma2 / (1 - phi^2)) [stationary]
      fix            parameters held at values, e.g. mu=0,phi=0.98: mu; phi in
                     (0, 1); sigma > 0; nu > 2 (t tails); rho in (-1, 1)
                     (leverage). Each starts there, no step moves it, and its
                     column of the draws holds the value [none]
    Any other name is a setting for settings(y, ...), so mu_init starts from
    the data's level unless given. Ctrl-C stops every chain at once. The
    defaults are those of svmh and svmh_fit: the library's shared table.
    `input` and `iter` shadow Python's built-ins inside this function only:
    they are the names of svmh_fit's options, which callers already use.

    Raises InputError (a ValueError) with the module's identifier for an
    input, column, date, setting or control it refuses, naming it (a missing
    or ambiguous column with the DataFrame's columns), TypeError for a series
    that is no numbers, RunError for a run that failed; warns
    NonFiniteDrawsWarning at the caller's line for a state that became
    infinite.
    """
    model = _returns.chosen(tails, leverage, mean, regressors)
    x, all_dates, name = _series_input(data, column, dates, name)
    dates = all_dates
    if input == "prices" and dates is not None:
        dates = dates[1:]  # each return has the date of its later price, as the library's
    regressor_matrix = None
    if model is not None:
        model, regressor_matrix = _returns.with_regressors(model, regressors)
    request = fit_request(input=input, scale=scale, iter=iter, burn=burn, thin=thin, seed=seed,
                          chains=chains, threads=threads, kernel=kernel,
                          model=None if model is None else
                          _returns.for_library(model, regressor_matrix),
                          setting_names=setting_names, thin_paths=thin_paths, paths=paths,
                          keep=keep, sigma2_prior=sigma2_prior, fix=fix)
    texts = [] if all_dates is None else _dates.as_text(all_dates, len(all_dates))
    shown = _progress.shown(progress)
    try:
        result = _svmh.fit(x, texts, request, shown)
    finally:
        if shown is not None:
            shown.close()
    for identifier, text in result["warnings"]:
        _draws._warn(text, _draws.NonFiniteDrawsWarning)
    seeds = list(result["seeds"])
    n_keep = result["param_draws"].shape[0] // len(seeds)
    return Fit(
        param_draws=result["param_draws"], path_draws=result["path_draws"],
        chain=np.repeat(np.arange(1, len(seeds) + 1), n_keep),
        y=result["chain_series"] if model is not None else result["y"],
        returns=result["returns"], dates=dates, settings=result["settings"],
        n_iter=request["iter"], n_burn=request["burn"], n_thin=request["thin"], seeds=seeds,
        kernel=result["kernel"], name=name, input=input, version=_version,
        created=datetime.datetime.now().isoformat(timespec="seconds"),
        model=None if model is None else {k: v for k, v in model.items() if k != "regressor_dates"},
        regressors=regressor_matrix, sample_stats=result["sample_stats"],
        last_h=result["last_h"], h0=result["h0"], scales=result["scales"],
        thin_paths=request["thin_paths"], paths=request["paths"],
        choices=_choices_given(sigma2_prior, fix, setting_names),
    )


def _choices_given(sigma2_prior, fix, setting_names):
    """The choices of the library's table as given, for the record: None
    for none."""
    named = set(_svmh.choice_names())
    given = {name: float(v) for name, v in setting_names.items() if name in named}
    if sigma2_prior is not None:
        given["sigma2_prior"] = sigma2_prior
    if fix:
        given["fix"] = {str(k): float(v) for k, v in fix.items()}
    return given or None


def fit_request(*, input, scale, iter, burn, thin, seed, chains, threads=None, kernel=None,
                model=None, horizon=0, setting_names=None, thin_paths=1, paths="all", keep=None,
                sigma2_prior=None, fix=None):
    """The library's fit request (a dict of the fit options' names) from
    svmh.fit's arguments, each of the type the library takes: the words as
    texts, the controls truncated to 32 bits, chains and threads whole
    numbers, the settings and priors by name as real numbers. What they may
    be (ranges, the model's rule, the seeds) the library checks."""
    if keep is not None and not isinstance(keep, str):
        if not all(isinstance(k, str) for k in keep):
            raise _draws.InputError("svmh:badArgument",
                                    f"keep is {keep!r}, but must be a text or a list of texts")
        keep = ",".join(keep)
    for what, word in (("input", input), ("kernel", kernel), ("paths", paths),
                       ("sigma2_prior", sigma2_prior)):
        if word is not None and not isinstance(word, str):
            raise _draws.InputError("svmh:badArgument", f"{what} is {word!r}, but must be a text")
    counts = {what: None if v is None else _draws._fit_count(what, v)
              for what, v in (("chains", chains), ("threads", threads))}
    values = []
    for name, value in (setting_names or {}).items():
        if not _draws._is_real_scalar(value):
            raise _draws.InputError("svmh:badSetting", f"{name} must be a finite real number")
        values.append((name, float(np.asarray(value).reshape(()))))
    if fix is not None and not isinstance(fix, dict):
        raise _draws.InputError("svmh:badSetting",
                                f"fix is {fix!r}, but must be a dict of names and values")
    held = []
    for name, value in (fix or {}).items():
        if not _draws._is_real_scalar(value):
            raise _draws.InputError("svmh:badSetting", f"fix's {name} must be a real number")
        held.append((str(name), float(np.asarray(value).reshape(()))))
    return {"input": input, "scale": _draws._real("scale", scale),
            "iter": _draws._control("iter", iter), "burn": _draws._control("burn", burn),
            "thin": _draws._control("thin", thin), "seed": _draws._control("seed", seed),
            "chains": counts["chains"], "threads": counts["threads"], "kernel": kernel,
            "model": model, "horizon": horizon, "values": values,
            "thin_paths": _draws._fit_count("thin_paths", thin_paths), "paths": paths,
            "keep": keep or "",
            "sigma2_prior": sigma2_prior, "fix": held}


def to_xarray(fit_record: Fit, *, volatility: bool = True) -> xr.Dataset:
    """The draws as an xarray.Dataset: phi, mu, sigma (chain, draw), and the
    parameters of a model on the returns (nu, rho, beta_0, ...), and h and the
    volatility exp(h/2) (chain, draw, time; volatility=False leaves the
    volatility out), with the dates as the time
    coordinate when the fit has them, and the settings and seeds (and the
    model's tails, mean and leverage) as attributes. Raises ImportError when
    xarray cannot be imported."""
    import xarray as xr

    # Every chain stores as many draws, none when burn-in is the whole run.
    chains = np.arange(1, len(fit_record.seeds) + 1)
    n = np.shape(fit_record.param_draws)[0] // len(chains)
    T = np.shape(fit_record.y)[0]
    names = _returns.parameter_names(fit_record)
    p = fit_record.param_draws.reshape(len(chains), n, len(names))
    time = np.arange(1, T + 1) if fit_record.dates is None else np.asarray(fit_record.dates)
    coords = {"chain": chains, "draw": np.arange(n), "time": time}
    # Thinned paths lie over the draws they were kept of, path_draw (the
    # stored draws 0, N, 2N, ...); h_T alone over the last day.
    thin = int(getattr(fit_record, "thin_paths", 1))
    days = "time"
    if getattr(fit_record, "paths", "all") == "last":
        days = "last_day"
        coords["last_day"] = time[-1:]
    rows = np.shape(fit_record.path_draws)[0] // len(chains)
    h = fit_record.path_draws.reshape(len(chains), rows, np.shape(fit_record.path_draws)[1])
    along = "draw"
    if thin > 1:
        along = "path_draw"
        coords["path_draw"] = np.arange(rows) * thin
    kept = {}
    if getattr(fit_record, "h0", None) is not None:
        kept["h0"] = (("chain", "draw"), np.reshape(fit_record.h0, (len(chains), n)))
    if getattr(fit_record, "scales", None) is not None:
        kept["lambda"] = (("chain", along, "time"),
                          np.reshape(fit_record.scales, (len(chains), rows, T)))
    model = getattr(fit_record, "model", None)
    model_attrs = {} if model is None else {
        "tails": model["tails"], "mean": model["mean"], "leverage": int(model["leverage"])}
    return xr.Dataset(
        {
            **{what: (("chain", "draw"), p[:, :, j]) for j, what in enumerate(names)},
            "h": (("chain", along, days), h),
            **({"volatility": (("chain", along, days), np.exp(h / 2))} if volatility else {}),
            **kept,
            "y": (("time",), fit_record.y),
        },
        coords=coords,
        attrs={"settings": list(map(float, fit_record.settings)), "seeds": list(fit_record.seeds),
               "n_iter": fit_record.n_iter, "n_burn": fit_record.n_burn,
               "n_thin": fit_record.n_thin, "kernel": fit_record.kernel,
               "name": fit_record.name, "svmh_version": fit_record.version, **model_attrs},
    )


def _series_input(data, column, dates, name):
    """(values, dates, name) of the data: an array, a Series or a DataFrame's column."""
    values, dates, label = _frames.series_of(data, column, dates)
    x = _draws._series(values, "data")
    dates = _dates.checked(dates, x.size)
    return x, dates, (label or "") if name is None else name
