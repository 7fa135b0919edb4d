"""Sampling, settings, the observation series, summaries and forecasts."""

from __future__ import annotations

import math
import numbers
import os
import sys
import warnings
from typing import TYPE_CHECKING, Any, Sequence

import numpy as np

from . import _dates, _frames, _returns, _svmh, _tables
from ._errors import (FrozenPointsWarning, HighRhatWarning, InputError, LowESSWarning,
                      NonFiniteDrawsWarning, RunError)

if TYPE_CHECKING:
    import pandas as pd
    from numpy.typing import ArrayLike

    from ._fit import Fit

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))


def _warn(message, category):
    """Warns at the user's line: the first caller outside this package."""
    frame, level = sys._getframe(1), 2
    while frame is not None and os.path.dirname(os.path.abspath(frame.f_code.co_filename)) == _PACKAGE_DIR:
        frame, level = frame.f_back, level + 1
    warnings.warn(message, category, stacklevel=level)


def _is_real_scalar(v):
    if isinstance(v, (bool, np.bool_)):
        return False
    if isinstance(v, np.ndarray):
        return v.size == 1 and v.dtype.kind in "iuf"
    return isinstance(v, numbers.Real)


def _control(name, v):
    """A control as the module reads it: a real scalar truncated toward zero to 32 bits."""
    if not _is_real_scalar(v):
        raise TypeError(f"{name} must be a real numeric scalar")
    return _svmh.control_of_number(name, float(np.asarray(v).reshape(())))


def _series(y, name="y"):
    """A series as a contiguous float64 vector: a 1-D array or a T x 1 column;
    a table of several columns, or a row, is refused rather than flattened."""
    a = np.asarray(y)
    if a.dtype.kind not in "iuf":
        raise TypeError(f"{name} must be a real numeric array (float64, or integers)")
    if a.ndim == 2 and a.shape[0] == 1 and a.shape[1] > 1:
        raise InputError(
            "svmh:rowVector",
            f"{name} is a 1 x {a.shape[1]} row vector; pass it as a 1-D array, {name}.ravel()",
        )
    if a.ndim == 2 and a.shape[1] == 1:
        a = a[:, 0]
    if a.ndim != 1:
        raise InputError("svmh:badSeries",
                         f"{name} has shape {a.shape}, but must be 1-D (or T x 1): one series")
    return np.ascontiguousarray(a, dtype=np.float64)


def _real(name, v):
    """A real scalar as a float, for the library to check its value."""
    if not _is_real_scalar(v):
        raise InputError("svmh:badArgument", f"{name} is {v!r}, but must be a real number")
    return float(np.asarray(v).reshape(()))


def _fit_count(name, v):
    """A count of the fit's (chains, threads, horizon) as the library checks
    it: a whole number from 1 to the shared table's most."""
    problem = _svmh.check_fit_count(name, float(v) if _is_real_scalar(v) else None)
    if problem is not None:
        raise InputError(*problem)
    return int(v)


def _settings_vector(s):
    a = np.asarray(s)
    if a.dtype.kind not in "iuf" or a.size < 10:
        raise InputError(
            "svmh:badSettings",
            "settings must be a real array of at least 10 elements (see help(svmh.settings))",
        )
    return np.ascontiguousarray(a.ravel()[:10], dtype=np.float64)


def sample(y: ArrayLike, settings: ArrayLike, n_iter: float, n_burn: float, n_thin: float,
           seed: float, *, kernel: str = "single", progress: bool = True, paths: bool = True,
           threads: int = 1) -> tuple[np.ndarray, np.ndarray | None]:
    """Runs the chain; returns (param_draws, path_draws).

    y        the observations, a 1-D array (see log_squared for returns)
    settings the ten settings in slot order (see settings())
    n_iter   iterations; n_burn: iterations 1..n_burn are never stored;
    n_thin   every n_thin-th iteration after them is stored; seed: a 32-bit integer
    kernel   "single" (the module's chain) or "block" (the block kernel's)
    progress the progress ruler on standard error
    paths    False returns path_draws as None and stores no paths
    threads  the threads of the block kernel's path step (1): its draws are
             the same for any number; the single kernel's sweep is
             sequential and ignores it

    param_draws is n_keep x 3 (phi, mu, sigma), path_draws n_keep x T, both
    float64, n_keep = (n_iter - n_burn) // n_thin, the draws bit for bit those
    of the tool and the Octave module. Refused inputs raise InputError (a
    ValueError) or TypeError with the module's messages; a failed run raises
    RunError; Ctrl-C raises KeyboardInterrupt within a fraction of a second.
    The interpreter's lock is released while sampling, so threads run chains
    side by side.
    """
    if kernel not in ("single", "block"):
        raise InputError("svmh:badArgument", f"kernel is {kernel!r}, but must be 'single' or 'block'")
    controls = [_control(name, v) for name, v in
                (("n_iter", n_iter), ("n_burn", n_burn), ("n_thin", n_thin), ("seed", seed))]
    threads = _fit_count("threads", threads)
    series = _series(y)
    slots = _settings_vector(settings)
    problem = _svmh.check_inputs(series, slots, *controls, bool(paths))
    if problem is not None:
        raise InputError(*problem)
    params, path_draws, warning = _svmh.run(series, slots, *controls, kernel, bool(progress),
                                            bool(paths), threads)
    if warning:
        _warn(warning, NonFiniteDrawsWarning)
    return params, path_draws


def log_squared(returns: ArrayLike, *, demean: bool = True,
                offset: float | None = None) -> np.ndarray:
    """The observation series from returns: y_t = log(d_t^2 + c), d = r - mean(r)
    (d = r with demean=False), c = 0.001 mean(d^2) unless given, a thousandth of
    the sample variance, which keeps a zero return finite. The library's log
    squares: the same bits as svmh --returns and svmh_log_squared. Refusals
    raise InputError with svmh_log_squared's identifiers (svmh:badReturns,
    svmh:nonFiniteReturns, svmh:badOffset)."""
    r = np.asarray(returns)
    if r.dtype.kind not in "iuf":
        raise TypeError("returns must be a real numeric array")
    r = np.ascontiguousarray(r.ravel(), dtype=np.float64)
    if not isinstance(demean, (bool, np.bool_)):
        raise InputError("svmh:badArgument", f"demean is {demean!r}, but must be True or False")
    c = None if offset is None else _real("offset", offset)
    return _svmh.log_squared(r, bool(demean), c)


def shared_constants() -> dict[str, float]:
    """A dict of the numbers every front end shares, by name: the run of a fit
    by default (n_iter, n_burn, n_thin, seed, chains), the warning levels
    (rhat_warning, ess_warning), log_square_offset, price_scale and the range
    of annualize (annualize_min, annualize_max); the tool and the Octave
    functions read the same table."""
    return _svmh.shared_constants()


def settings_table() -> list[dict[str, Any]]:
    """The ten settings, a dict each in slot order: name, slot, default (daily
    returns in percent), demand (what the input check demands), meaning, and
    from_series (whether the front ends take it from the series)."""
    return _svmh.settings_table()


def error_table() -> list[dict[str, str]]:
    """Every identifier the package's errors and warnings carry, a dict each:
    identifier, kind ("refusal": InputError, "failure": RunError or OSError,
    "warning") and meaning; the table of the tool and the Octave functions."""
    return _svmh.error_table()


def settings(y: ArrayLike | None = None, **names: float) -> np.ndarray:
    """The ten-slot settings from names, starting from the defaults.

    settings(phi_a=20, mu_var=100, phi_init=0.9)
    settings(y, mu_var=50)    mu_init from the series: mean(y) - E[log chi-square(k)]

    Names are those of settings_table(), and phi_init (phi itself, stored as
    (phi_init+1)/2 in slot 8). A value given by name is used as it is. The
    same values as svmh_settings and the tool, to the bit. Returns the ten
    slots as a float64 array; raises InputError for an unknown name
    (svmh:unknownSetting), a value that is not finite (svmh:nonFiniteSetting)
    or that the run refuses (svmh:badSetting), or a series y that is empty
    or not finite (svmh:badSeries).
    """
    values = []
    for name, value in names.items():
        if not _is_real_scalar(value):
            raise InputError("svmh:badSetting", f"{name} must be a finite real number")
        values.append((name, float(np.asarray(value).reshape(()))))
    series = None
    if y is not None:
        series = _series(y)
        if series.size == 0 or not np.all(np.isfinite(series)):
            raise InputError("svmh:badSeries", "the series y must be non-empty and finite")
    # The names, phi_init, the checks and mu_init from y are the library's.
    return _svmh.settings_by_name(values, series)


def _chains_of(param_draws, path_draws, chain, names=("phi", "mu", "sigma")):
    """Splits stacked draws (or lists of them) into per-chain lists, each chain
    with as many draws as the others, a column a name and a path for each
    parameter draw."""
    if isinstance(param_draws, (list, tuple)):
        params = [np.asarray(p, dtype=np.float64) for p in param_draws]
        paths = None if path_draws is None else [np.asarray(h, dtype=np.float64) for h in path_draws]
    else:
        p = np.asarray(param_draws, dtype=np.float64)
        h = None if path_draws is None else np.asarray(path_draws, dtype=np.float64)
        if chain is None:
            params, paths = [p], None if h is None else [h]
        else:
            chain = np.asarray(chain).ravel()
            if p.ndim < 1 or chain.size != p.shape[0]:
                raise InputError("svmh:badArgument",
                                 f"chain has {chain.size} values, but param_draws has "
                                 f"{p.shape[0] if p.ndim else 0} rows: give each row's chain")
            if h is not None and (h.ndim != 2 or h.shape[0] != p.shape[0]):
                raise InputError("svmh:badArgument",
                                 "path_draws must have a row for each row of param_draws")
            ids = list(dict.fromkeys(chain.tolist()))
            params = [p[chain == c] for c in ids]
            paths = None if h is None else [h[chain == c] for c in ids]
    for p in params:
        if p.ndim != 2 or p.shape[1] != len(names):
            raise InputError("svmh:badArgument",
                             f"param_draws must be the n_keep x {len(names)} draws of "
                             f"{', '.join(names)}")
    counts = sorted({p.shape[0] for p in params})
    if len(counts) > 1:
        raise InputError("svmh:badArgument",
                         f"the chains have {', '.join(map(str, counts))} draws: each chain must "
                         "have one number of draws")
    if paths is not None:
        if len(paths) != len(params) or any(
                h.ndim != 2 or h.shape[0] != p.shape[0] or h.shape[1] != paths[0].shape[1]
                for h, p in zip(paths, params)):
            raise InputError("svmh:badArgument",
                             "path_draws must have, for each chain, a path of one length for "
                             "each row of its param_draws")
    return params, paths


def _parameter_names(param_draws, names):
    """The names of the parameter columns: `names` when given, else a
    DataFrame's column labels (the first one's for a list of them), else
    phi, mu, sigma for three columns; more columns must be named."""
    if names is None:
        first = param_draws[0] if isinstance(param_draws, (list, tuple)) and param_draws \
            else param_draws
        if _frames.is_frame(first):
            return [str(c) for c in first.columns]
        width = np.shape(first)[-1] if np.ndim(first) == 2 else 3
        if width != 3:
            raise InputError("svmh:badArgument",
                             f"param_draws has {width} columns, but only the model on y's "
                             "three (phi, mu, sigma) go unnamed: give names=, one a column "
                             "(a Fit's parameter_names), or a DataFrame")
        return ["phi", "mu", "sigma"]
    if isinstance(names, str) or not all(isinstance(n, str) for n in names):
        raise InputError("svmh:badArgument", f"names is {names!r}, but must be a list of texts, "
                         "one a column of param_draws")
    names = list(names)
    if len(set(names)) != len(names):
        raise InputError("svmh:badArgument", "names holds a name twice: each column needs its own")
    return names


def summary(param_draws: Fit | ArrayLike | Sequence[ArrayLike],
            path_draws: ArrayLike | Sequence[ArrayLike] | None = None, *,
            chain: ArrayLike | None = None, times: ArrayLike | None = None,
            names: Sequence[str] | None = None, print: bool = False,
            quiet: bool | None = None, dates: ArrayLike | None = None) -> pd.DataFrame:
    """Returns the summary of the draws as a pandas DataFrame, a row a quantity.

    summary(fit) for a Fit, or summary(param_draws, path_draws): stacked
    draws with `chain` naming each row's chain, or lists of chains of one
    length; param_draws may be a DataFrame (or a list of them), its columns
    naming the parameters. The rows are the parameters (`names`: a Fit's
    parameter_names, phi, mu, sigma and for a model on the returns its nu,
    rho, beta_0, ...; given for draws of more than three columns, as
    names=fit.parameter_names) and the volatility exp(h_t/2) at `times`
    (1-based; the first, middle and last by default), named as the tool
    names them (vol(930)); the index is named quantity. The columns:
    mean, sd, q05, q50, q95 (the 5/50/95% quantiles of all draws), ess (the
    effective sample size of the mean: the halves of every chain, with the
    variance between chains) and mcse (sd / sqrt(ess)), for one chain as for
    several, and the rank-normalised split R-hat and the bulk and tail
    effective sample sizes of Vehtari, Gelman, Simpson, Carpenter and Buerkner
    (2021), rhat, ess_bulk and ess_tail, NaN for one chain. The values of svmh
    --summary and svmh_summary, to the bit; no rows when no draw was stored.

    print=True prints the tool's table as well (for a Fit of a model on the
    returns with a line after it naming what each beta multiplies); by
    default nothing is printed, so that a notebook shows the DataFrame once.
    quiet, the switch of earlier versions, which printed by default: quiet=
    False is print=True.

    Warns LowESSWarning for an ess below 100 (or none to judge),
    HighRhatWarning for an R-hat above 1.01 (or none to judge) and
    FrozenPointsWarning for points of the path that never moved, named by
    `dates` (a Fit's own); at the caller's line, printed or not. Raises
    InputError for draws, names or times that do not fit together,
    ImportError when pandas cannot be imported. (It used to return a list of
    dicts, a row each with its name: [{"name": q, **r} for q, r in
    frame.to_dict("index").items()].)
    """
    what = "svmh.summary"
    shown = bool(print) if quiet is None else not quiet
    beta_line = ""
    fit_record = None
    held: list[str] = []
    if hasattr(param_draws, "param_draws"):  # a Fit
        fit_record = param_draws
        held = list((getattr(fit_record, "choices", None) or {}).get("fix", {}))
        param_draws, path_draws, chain = fit_record.param_draws, fit_record.path_draws, fit_record.chain
        dates = fit_record.dates if dates is None else dates
        if names is None:
            names, beta_line = fit_record.parameter_names, _returns.beta_line(fit_record)
    names = _parameter_names(param_draws, names)
    kept = None
    if fit_record is not None and not getattr(fit_record, "full_paths", True):
        # The volatility over the kept paths, each chain's own, the parameters
        # over every draw; h_T alone has no volatility rows.
        if fit_record.paths == "all":
            h = np.asarray(path_draws, dtype=np.float64)
            kept = [h[fit_record.path_chain == c] for c in range(1, len(fit_record.seeds) + 1)]
        path_draws = None
    params, paths = _chains_of(param_draws, path_draws, chain, names)
    if kept is not None:
        paths = kept
    _tables.pandas_for(what)  # before any work or output
    if not params or params[0].shape[0] == 0:  # a Fit's chain of no rows names no chain
        if shown:
            sys.stdout.write("no draws were stored (n_keep = 0), so there is nothing to "
                             "summarise\n")
        return _tables.summary_frame([], what)
    if paths is None:
        columns = [np.zeros((p.shape[0], 0)) for p in params]
        t0 = []
    else:
        T = paths[0].shape[1]
        if times is None:
            t1 = list(_svmh.summary_times(T))
        else:
            t1 = [int(t) for t in np.atleast_1d(times)]
            if any(t < 1 or t > T for t in t1):
                raise InputError("svmh:badArgument", f"times must be whole numbers from 1 to {T}")
        t0 = [t - 1 for t in t1]
        columns = [np.asfortranarray(h[:, t0]) for h in paths]
    # The rows, the table and the warnings (at the shared levels) are the library's.
    # A held parameter's draws are its value: no warning of theirs.
    rows, text, low_ess, high_rhat = _svmh.summary([np.asfortranarray(p) for p in params],
                                                   columns, t0, names, held)
    if shown:  # the warnings go through the warnings module instead
        sys.stdout.write(text + beta_line)
    if low_ess:
        _warn(low_ess, LowESSWarning)
    if high_rhat:
        _warn(high_rhat, HighRhatWarning)
    if paths is not None and params[0].shape[0] >= 2:
        T = paths[0].shape[1]
        frozen = _svmh.frozen_points([np.asarray(h, dtype=np.float64) for h in paths])
        if frozen:
            text = _svmh.frozen_points_warning(frozen, T, _dates.as_text(dates, T))
            _warn(text, FrozenPointsWarning)
    return _tables.summary_frame(rows, what)


def _risk_levels(levels: Sequence[float] | None) -> list[float] | None:
    """Levels of the value at risk as the library takes them, which checks
    their range; None keeps the library's own."""
    if levels is None:
        return None
    if isinstance(levels, (str, bytes)) or not all(
            _is_real_scalar(a) for a in np.atleast_1d(levels)):
        raise InputError("svmh:badArgument",
                         f"risk_levels is {levels!r}, but must be levels in (0, 0.5)")
    return [float(a) for a in np.atleast_1d(levels)]


def predict(param_draws: Fit | ArrayLike, path_draws: ArrayLike | int | None = None,
            horizon: int | None = None, *, seed: int | None = None, k: float | None = None,
            annualize: float = 1, predict_regressors: Any = None,
            risk_levels: Sequence[float] | None = None) -> dict[str, Any]:
    """Forecasts of the next `horizon` days from every stored draw.

    predict(fit, horizon) for a Fit, or predict(param_draws, path_draws,
    horizon): h_{T+j} by the AR(1) with each draw's phi, mu, sigma from its
    last h_T, and the demeaned return s exp(h/2) sqrt(X), X ~ chi-square(k)
    (k: the fit's, or 1 for draws given alone). Drawn on the library's
    forecast stream seeded by `seed`, as svmh --predict and svmh_predict draw
    them (the same bits for the same draws and seed). By default the seed is
    svmh --predict-seed's, -seed - 1 from the seed of the run: a Fit's first
    seed, or the default run seed 1 for draws given alone (so -2).

    Returns a dict. The draws: h and returns (n_keep x horizon arrays). The
    table, the library's, that of svmh --predict-out: "table", a pandas
    DataFrame indexed by step (1..horizon) with the columns vol_mean,
    vol_q05, vol_q50, vol_q95 (the volatility exp(h/2) times
    sqrt(annualize)), return_q05 and return_q95, and a first column date
    when the fit's dates are those of a daily series (the business days
    after a series of weekdays, the calendar days after one with weekends);
    and the same columns as arrays under their names,
    with step. Each day's value at risk and expected shortfall, exact from
    its predictive law (the mixture over the stored draws of each one's law
    of the return; of the demeaned return under the model on y): the table's
    columns var_A and es_A for each level A of risk_levels (None: 0.01 and
    0.05, svmh --risk-levels'; () for none), the A-quantile and the mean
    below it, a loss negative, as svmh --predict-out writes them; and
    "risk_levels", "var" and "es" (horizon x levels arrays). Raises
    InputError naming a bad horizon, k, seed, annualize or risk level or
    draws of the wrong shape, ImportError when pandas cannot be imported.

    For a Fit of a model on the returns themselves the returns are drawn by
    that model, each draw with its own nu, rho and mean (the constant and
    the previous returns' terms, an AR(p) mean's recursion from the last p
    returns), as svmh --predict draws them; k does not apply. A model with
    regressors needs their values on the days ahead, predict_regressors (a
    matrix or a DataFrame as the fit's regressors take: the same columns by
    name, in order, a row a day ahead, at least `horizon` rows, dated after
    the fit's last date where both have dates), as svmh
    --predict-regressors; the forecast is then conditional on them, and the
    dict's "conditional_on" says so ("the given regressors"; else None).
    Without them it is refused (svmh:badModel).
    """
    what = "svmh.predict"
    dates, model = None, None
    run_seed = int(_svmh.shared_constants()["seed"])
    if hasattr(param_draws, "param_draws"):  # a Fit: predict(fit, horizon)
        fit_record, horizon = param_draws, path_draws
        param_draws, path_draws = fit_record.param_draws, fit_record.path_draws
        if getattr(fit_record, "last_h", None) is not None:  # h_T of every draw
            path_draws = np.reshape(fit_record.last_h, (-1, 1))
        model = getattr(fit_record, "model", None)
        if model is not None:
            if k is not None:
                raise InputError("svmh:badArgument",
                                 "k is the chi-square shape of the model on y; a model on the "
                                 "returns themselves has none")
            if fit_record.regressors is not None and predict_regressors is None:
                raise InputError("svmh:badModel",
                                 "a forecast with regressors needs their values on the days "
                                 "ahead; give them with predict_regressors")
        k = fit_record.settings[0] if k is None else k
        run_seed = int(fit_record.seeds[0])
        dates = fit_record.dates
    if predict_regressors is not None and (model is None or fit_record.regressors is None):
        raise InputError("svmh:badModel", "predict_regressors gives the regressors' values on "
                         "the days ahead, but the fit's mean has no regressors")
    k = 1.0 if k is None else k
    if not _is_real_scalar(k) or not (math.isfinite(float(k)) and float(k) > 0):
        raise InputError("svmh:badArgument",
                         f"k is {k!r}, but the chi-square shape must be a finite number > 0")
    k = float(k)
    H = _fit_count("horizon", horizon)
    annualize = _real("annualize", annualize)
    p = np.asfortranarray(param_draws, dtype=np.float64)
    h = np.asarray(path_draws, dtype=np.float64)
    width = 3 if model is None else len(fit_record.parameter_names)
    if p.ndim != 2 or p.shape[1] != width or h.ndim != 2 or h.shape[0] != p.shape[0] or \
            h.shape[1] == 0:
        raise InputError("svmh:badArgument",
                         f"give the n_keep x {width} and n_keep x T draws of one run")
    seed = _svmh.default_forecast_seed(run_seed) if seed is None else _control("seed", seed)
    _tables.pandas_for(what)
    last_h = np.ascontiguousarray(h[:, -1])
    risk_levels = _risk_levels(risk_levels)
    if model is None:
        fh, fr = _svmh.forecast(p, last_h, H, k, seed)
        fm, law = np.zeros((0, 0), order="F"), None
    else:  # each draw's nu, rho and mean, from the last days' returns
        returns = np.asarray(fit_record.returns, dtype=np.float64)
        future = None
        if predict_regressors is not None:
            future = _returns.days_ahead(predict_regressors)
        series_dates = [] if dates is None else _dates.as_text(dates, returns.size)
        law = _returns.for_library(model, fit_record.regressors)
        fh, fr, fm = _svmh.returns_forecast(p, last_h, H, returns, law, seed, future,
                                            series_dates)
    table = _svmh.forecast_table(fh, fr, annualize)
    risk = _svmh.forecast_risk(fh, fm, p, law, k, risk_levels)
    frame = _tables.forecast_frame(table, H, dates, what)
    if frame.shape[0] == H:
        for i, level in enumerate(risk["risk_levels"]):
            text = _svmh.risk_level_text(level)
            frame[f"var_{text}"] = risk["var"][:, i]
            frame[f"es_{text}"] = risk["es"][:, i]
    return {"h": fh, "returns": fr, "step": np.arange(1, H + 1), **table, **risk,
            "table": frame,
            "conditional_on": None if predict_regressors is None else "the given regressors"}
