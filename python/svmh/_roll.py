"""Rolling out-of-sample forecasts: for each origin t, a fit on the days up to
t (all of them, or the last `window`), a forecast of the next `horizon` days
and the scores of what was then realised; and the comparison of several
models' rolls on the same origins.

The data are taken as svmh.fit takes them. Everything computed is the
library's: the origins, each origin's seed and fit, the scores, the table's
text (the tool's --roll-out, byte for byte), its reader, the summaries, the
differences of log scores with their standard errors and the PIT's
uniformity test. This layer reads the options, hands them over and puts the
results in pandas tables.
"""

from __future__ import annotations

import datetime
import math
import numbers
import os
import sys
from typing import TYPE_CHECKING, Any, Callable, Mapping, Sequence, Union

import numpy as np

from . import _dates, _draws, _fit, _notebook, _progress, _returns, _svmh, _tables

if TYPE_CHECKING:
    import matplotlib.figure
    import pandas as pd
    from numpy.typing import ArrayLike

    # An origin: a day's number (from 1) or a date (a text, Timestamp, datetime, datetime64).
    Origin = Union[int, float, str, datetime.date, np.datetime64, pd.Timestamp]

# The columns of a roll's table, as the library writes them.
ROLL_COLUMNS = ["origin", "step", "log_score", "crps", "pit", "covered"]
# The comparison's columns: the library's CSV, then the origins both models
# scored and the lags of the long-run variance.
COMPARISON_COLUMNS = ["model", "step", "scored", "log_score_sum", "crps_mean", "coverage",
                      "log_score_diff", "diff_se", "dm_statistic", "p_value", "origins",
                      "hac_lags"]
# The value at risk backtests' columns, a row a model, day ahead and level.
BACKTEST_COLUMNS = ["model", "step", "level", "days", "hits", "hit_rate", "kupiec_lr",
                    "kupiec_p", "independence_lr", "independence_p", "conditional_lr",
                    "conditional_p", "z2", "z2_p"]
_SHARED = _fit._SHARED


def _error(message, identifier="svmh:badArgument"):
    return _draws.InputError(identifier, message)


class Roll:
    """Rolling forecasts of a series, and what was asked for them.

    table     pandas DataFrame, a row an origin and day ahead: origin (the fit's
              last day, from 1), step (the day ahead, from 1), log_score (the
              log predictive density of the realised value), crps, pit (the
              predictive distribution function at it), covered (1 when it lay
              in the 5-95% band, else 0); where the law is of a return and
              there are risk levels, realised (the value scored) and for each
              level A var_A (the law's A-quantile, a loss negative), es_A (its
              mean below var_A), tail_sd_A (the sd below it) and hit_A (1 when
              the realised value fell at or below var_A); and date, the scored
              day's, where the data had dates. A missing day's scores are NaN.
    text      the same table as the library writes it (svmh --roll-out)
    conditional_on   "the fit's regressors" for a roll of a mean with
              regressors, whose days ahead are forecast given the regressors'
              rows of those days (text's last column says so too); else None
    origins   the origins fitted; seeds, each origin's first chain's seed
    roll_from, to, step, window, horizon   the request, origins as day numbers
              (to None: the day before the last)
    input, model, settings, mu_init_given, n_iter, n_burn, n_thin, seed,
    chains, kernel, choices, name, dates   the fit of each origin and the
              series' dates (choices as Fit.choices: sigma2_prior, sigma2_B,
              h0_scale and fix as given, None for none);
              settings' mu_init is the whole series' unless given
              (mu_init_given), and then each origin's is its window's own
    """

    def __init__(self, outcome, request, fit, series):
        self.text = outcome["table"]
        self.origins = list(outcome["origins"])
        self.seeds = list(outcome["seeds"])
        self.roll_from, self.to = request["first"], request["last"] or None
        self.step, self.window = request["step"], request["window"]
        self.horizon = request["horizon"]
        self.input, self.model = series["input"], fit["model_record"]
        self.settings, self.mu_init_given = fit["settings"], fit["mu_init_given"]
        self.n_iter, self.n_burn, self.n_thin = fit["n_iter"], fit["n_burn"], fit["n_thin"]
        self.seed, self.chains, self.kernel = fit["seed"], fit["chains"], fit["kernel"]
        self.choices = fit["choices"]
        self.name, self.dates = series["name"], series["dates"]
        self.table = _roll_frame(self.text, self.dates, "svmh.roll")
        self.conditional_on = outcome["conditional_on"]

    def __repr__(self) -> str:
        span = f"origins {self.origins[0]}..{self.origins[-1]}" if self.origins else "no origin"
        window = f"window {self.window}" if self.window else "expanding window"
        return (f"<svmh.Roll {self.name!r}: {self.label}, {len(self.origins)} origin"
                f"{'s' if len(self.origins) != 1 else ''} ({span}, step {self.step}), "
                f"{window}, horizon {self.horizon}>")

    def _repr_html_(self) -> str:
        """The roll in a notebook: its model, data, origins and scores."""
        return _notebook.roll_html(self)

    @property
    def label(self) -> str:
        """The model in a few words, the comparison's name for it by default:
        "model on y", or the tails with the leverage and mean ("t tails,
        leverage, mean ar1")."""
        return _returns.words(self.model)

    def scores(self) -> pd.DataFrame:
        """The scores a day ahead, as a comparison sums up each model's: a
        pandas DataFrame, a row a step, of step, scored (rows with a score),
        log_score_sum, crps_mean and coverage (the share of scored days that
        the 5-95% band covered); the library's."""
        pd = _tables.pandas_for("Roll.scores")
        return pd.DataFrame(_svmh.roll_score_summary(self.text),
                            columns=["step", "scored", "log_score_sum", "crps_mean", "coverage"])

    def to_csv(self, path: str | os.PathLike) -> None:
        """Writes the table as the tool's --roll-out writes it, byte for byte:
        complete or not at all (an earlier file of that name kept if it
        fails). Raises OSError naming the file when it cannot."""
        _svmh.write_file(os.fspath(path), self.text.encode("utf-8", "surrogatepass"))


def _roll_frame(text, dates, what, source="the roll's table"):
    """The library's reading of a roll table as a DataFrame; the date column
    the series' own values (datetime64, or numbers) where it has dates, the
    table's texts for a table without its series. `source` names the table
    in the library's messages (a file's name as it was given)."""
    pd = _tables.pandas_for(what)
    parsed = _svmh.parse_roll_table(text, source)
    frame = pd.DataFrame({"origin": np.asarray(parsed["origin"], dtype=np.int64),
                          "step": np.asarray(parsed["step"], dtype=np.int64),
                          **{c: parsed[c] for c in ROLL_COLUMNS[2:]}}, columns=ROLL_COLUMNS)
    if parsed["risk_levels"]:
        frame["realised"] = parsed["realised"]
        for k, level in enumerate(parsed["risk_levels"]):
            text = _svmh.risk_level_text(level)
            for column in ("var", "es", "tail_sd", "hit"):
                frame[f"{column}_{text}"] = parsed[column][k]
    if dates is not None:
        scored = frame["origin"].to_numpy() + frame["step"].to_numpy() - 1  # 0-based
        frame["date"] = np.asarray(dates)[scored]
    elif parsed["date"]:
        frame["date"] = parsed["date"]
    return frame


def _whole(what, v, least):
    """A whole number from least to the shared max_roll_days (the request's
    step, window, horizon), as the library checks it."""
    if isinstance(v, (bool, np.bool_)) or not _draws._is_real_scalar(v):
        raise _error(f"{what} is {v!r}, but must be a whole number from {least} to "
                     f"{int(_SHARED['max_roll_days'])}")
    problem = _svmh.check_roll_days(what, float(v), least)
    if problem is not None:
        raise _draws.InputError(*problem)
    return int(v)


def _origin_text(value, what, dates, texts):
    """An origin as the library's origin_named takes it: a day's number as its
    digits, a date of the series as the table's text of it. A date given as a
    Timestamp, datetime, numpy datetime64 or an ISO text, or a number of
    dates that are numbers (decimal years), is found among the series' dates
    by its value; one not found is handed over as given, for the library to
    refuse."""
    if isinstance(value, (bool, np.bool_)):
        raise _error(f"{what} is {value!r}, but must be a day's number (from 1) or a date")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    a = None if dates is None else np.asarray(dates)
    if isinstance(value, numbers.Real):  # a number of the series' dates, or a whole day's
        if a is not None and a.dtype.kind in "iuf":
            found = np.flatnonzero(a == float(value))
            if found.size:
                return texts[int(found[0])]
        if math.isfinite(float(value)) and float(value) == int(value):
            return str(int(value))
        raise _error(f"{what} is {value!r}, but must be a day's number (from 1) or a date "
                     "of the series")
    if isinstance(value, str):
        if value in texts or value.strip().isdigit():
            return value
        shown = value
    elif hasattr(value, "to_datetime64") or isinstance(value, (datetime.date, np.datetime64)):
        shown = str(value)
    else:
        raise _error(f"{what} is {value!r}, but must be a day's number (from 1) or a date "
                     "(a text, Timestamp, datetime or datetime64)")
    day = _as_datetime64(value)
    if day is not None and a is not None and a.dtype.kind == "M":
        found = np.flatnonzero(a == day)
        if found.size:
            return texts[int(found[0])]
    return shown


def _as_datetime64(value):
    """A date as numpy datetime64 (a zoned one as its UTC time), or None."""
    if hasattr(value, "to_datetime64"):  # a pandas Timestamp
        if getattr(value, "tzinfo", None) is not None:
            value = value.tz_convert("UTC").tz_localize(None)
        return value.to_datetime64()
    if isinstance(value, datetime.datetime) and value.tzinfo is not None:
        value = value.astimezone(datetime.timezone.utc).replace(tzinfo=None)
    try:
        return np.datetime64(value)
    except (TypeError, ValueError):
        return None


def _prepared(data, *, input, scale, column, dates, name, tails, leverage, mean, regressors,
              iter, burn, thin, seed, chains, kernel, setting_names, what, sigma2_prior=None,
              fix=None):
    """(series, fit) as the bindings take them, with what the result keeps:
    the whole series checked by the library as one fit of every day, as the
    tool's roll checks it; each origin's window is fitted on its own."""
    model = _returns.chosen(tails, leverage, mean, regressors)
    X = None
    if model is not None:
        model, X = _returns.with_regressors(model, regressors)
    x, all_dates, name = _fit._series_input(data, column, dates, name)
    given_texts = [] if all_dates is None else _dates.as_text(all_dates, len(all_dates))
    request = _fit.fit_request(input=input, scale=scale, iter=iter, burn=burn, thin=thin,
                               seed=seed, chains=chains, kernel=kernel,
                               model=None if model is None else _returns.for_library(model, X),
                               setting_names=setting_names, sigma2_prior=sigma2_prior, fix=fix)
    whole = _svmh.prepare(x, given_texts, request)
    dates = all_dates[1:] if input == "prices" and all_dates is not None else all_dates
    from_series = {row["name"] for row in _svmh.settings_table() if row["from_series"]}
    series = {"values": whole["returns"] if input != "y" else whole["y"], "given": x,
              "given_texts": given_texts, "dates": dates, "name": name, "input": input,
              "texts": _date_texts(dates)}
    fit = {"request": request, "settings": whole["settings"],
           "mu_init_given": bool(from_series & set(setting_names)), "n_iter": request["iter"],
           "n_burn": request["burn"], "n_thin": request["thin"], "seed": request["seed"],
           "kernel": whole["kernel"], "chains": request["chains"], "model_record": model,
           "choices": _fit._choices_given(sigma2_prior, fix, setting_names)}
    return series, fit


def _date_texts(dates):
    """The dates as the table's date column writes them: datetimes as ISO
    texts (with the time of day only where there is one), numbers (decimal
    years, say) in their shortest round-trip form; none without dates."""
    if dates is None:
        return []
    a = np.asarray(dates)
    if a.dtype.kind == "M":
        return _dates.as_text(a, a.size)
    return [_svmh.number_text(float(v)) for v in a]


def _request(series, roll_from, to, step, window, horizon, first_name="roll_from"):
    """The request with its origins as day numbers, each refusal naming its
    argument: the library's roll_origins is asked with the arguments added
    one at a time, so that the first it refuses is the one named."""
    texts = series["texts"]
    named = {}
    for what, value in ((first_name, roll_from), ("to", to)):
        if value is None:
            named[what] = 0
            continue
        text = _origin_text(value, what, series["dates"], texts)
        named[what] = _svmh.origin_named(text, texts, what, what == "to")
    T = series["values"].size
    request = {"first": named[first_name], "last": 0, "step": 1, "window": 0, "horizon": 1}
    given = ((first_name, None, None), ("step", "step", _whole("step", step, 1)),
             ("horizon", "horizon", _whole("horizon", horizon, 1)),
             ("window", "window", _whole("window", window, 0)), ("to", "last", named["to"]))
    for what, key, value in given:
        if key is not None:
            request[key] = value
        try:
            _svmh.roll_origins(request, T)
        except ValueError as e:
            if what == first_name and T < 2:
                raise _error(f"data: {e}", "svmh:badSeries") from None
            raise _error(f"{what}: {e}") from None
    return request


def _progress_printer():
    """The roll's progress as the tool shows it on standard error: redrawn on
    one line on a terminal (and in a notebook, whose stream redraws a line
    after a carriage return), a line each elsewhere."""
    err = sys.stderr
    terminal = _progress.redraws(err)

    def show(done, total, seconds):
        text = "svmh: " + _svmh.roll_progress_text(done, total, seconds)
        err.write("\r" + text + "\033[K" + ("\n" if done == total else "") if terminal
                  else text + "\n")
        err.flush()

    return show


def _warn_origins(outcome):
    for text in outcome["warnings"]:
        _draws._warn(text, _draws.NonFiniteDrawsWarning)


def roll(data: ArrayLike | pd.Series | pd.DataFrame, roll_from: Origin, *,
         to: Origin | None = None, step: int = 1, window: int = 0, horizon: int = 1,
         threads: int | None = None, input: str = "returns",
         scale: float = _SHARED["price_scale"], column: str | None = None,
         dates: ArrayLike | str | None = None, name: str | None = None,
         tails: str | None = None, leverage: bool | None = None, mean: str | None = None,
         regressors: Any = None, iter: int = int(_SHARED["n_iter"]),
         burn: int = int(_SHARED["n_burn"]), thin: int = int(_SHARED["n_thin"]),
         seed: int = int(_SHARED["seed"]), chains: int = int(_SHARED["chains"]),
         kernel: str | None = None, quiet: bool = False,
         progress: Callable[[int, int, float], Any] | None = None,
         risk_levels: Sequence[float] | None = None,
         sigma2_prior: str | None = None, fix: dict[str, float] | None = None,
         **setting_names: float) -> Roll:
    """Rolling out-of-sample forecasts: for origins t = roll_from, roll_from +
    step, ... up to `to`, a fit on the days up to t, a forecast of the next
    `horizon` days and the scores of each realised return (the demeaned one,
    less the window's mean, under the model on y; y itself for input "y").

    data, input, scale, column, dates, name   the series, as svmh.fit takes it
    roll_from  the first origin: a day's number (from 1) or a date (a text,
              pandas Timestamp, datetime or datetime64): a day of the series,
              or between its days the first day after it
    to        the last origin at most, likewise (between the days, the last
              day before it); None: the day before the last
    step      days between origins (1)
    window    0: each fit on all the days up to its origin; W: on the last W
    horizon   days scored after each origin (1)
    threads   origins fitted at a time, each in a thread of its own, 1 to
              1024 (one a processor by default), each origin's chains on one;
              the tables are the same for any number
    tails, leverage, mean, regressors   a model of the returns themselves, as
              svmh.fit's; with regressors (a row a day of the whole series)
              each origin's days ahead take the regressors' rows of those
              days, known: a forecast conditional on them (Roll.conditional_on)
    iter, burn, thin, seed, chains, kernel   each origin's fit, as svmh.fit's
    sigma2_prior, fix   the law of sigma2 and the held parameters, as
              svmh.fit's (sigma2_B=, h0_scale= by name, as its settings)
    quiet     no progress on standard error
    progress  a callable of (done, total, seconds), called as origins end, in
              place of the printed progress
    risk_levels   the levels of each day's value at risk and expected
              shortfall, each in (0, 0.5), increasing; () for none; None: the
              library's, 0.01 and 0.05 (svmh --risk-levels)
    Any other name is a setting (svmh.settings); mu_init, unless given, comes
    from each origin's window.

    Each origin is a fit of its own, with its seed from `seed` and t, so that
    an origin run alone (svmh.roll_origin, or roll_from=to=t) gives the same
    rows. Ctrl-C stops every origin at once (KeyboardInterrupt). Returns a
    Roll (its table a DataFrame, to_csv the tool's --roll-out). Raises
    InputError (a ValueError) naming the argument it refuses, RunError when
    an origin's fit fails (its message names the origin); warns
    NonFiniteDrawsWarning for an origin whose state became infinite.
    """
    series, fit = _prepared(data, input=input, scale=scale, column=column, dates=dates,
                            name=name, tails=tails, leverage=leverage, mean=mean,
                            regressors=regressors, iter=iter, burn=burn, thin=thin, seed=seed,
                            chains=chains, kernel=kernel, setting_names=setting_names,
                            sigma2_prior=sigma2_prior, fix=fix,
                            what="svmh.roll")
    request = _request(series, roll_from, to, step, window, horizon)
    _set_risk_levels(fit, risk_levels)
    n_threads = 0 if threads is None else _draws._fit_count("threads", threads)
    origins = _svmh.roll_origins(request, series["values"].size)
    if progress is not None and not callable(progress):
        raise _error(f"progress is {progress!r}, but must be a callable of done, total and "
                     "seconds, or None")
    if progress is None and not quiet:
        at_once = min(n_threads or _svmh.available_processors(), len(origins))
        sys.stderr.write(f"svmh: {len(origins)} origins, {at_once} at a time\n")
        progress = _progress_printer()
    outcome = _svmh.roll(series["given"], series["given_texts"], fit["request"], request,
                         n_threads, progress)
    _warn_origins(outcome)
    return Roll(outcome, request, fit, series)


def _set_risk_levels(fit: dict[str, Any], risk_levels: Sequence[float] | None) -> None:
    """The roll's levels of the value at risk into its fits' request, which
    the library checks; None leaves the library's."""
    levels = _draws._risk_levels(risk_levels)
    if levels is not None:
        fit["request"]["risk_levels"] = levels


def roll_origin(data: ArrayLike | pd.Series | pd.DataFrame, origin: Origin, *,
                window: int = 0, horizon: int = 1, input: str = "returns",
                scale: float = _SHARED["price_scale"], column: str | None = None,
                dates: ArrayLike | str | None = None, name: str | None = None,
                tails: str | None = None, leverage: bool | None = None,
                mean: str | None = None, regressors: Any = None,
                iter: int = int(_SHARED["n_iter"]), burn: int = int(_SHARED["n_burn"]),
                thin: int = int(_SHARED["n_thin"]), seed: int = int(_SHARED["seed"]),
                chains: int = int(_SHARED["chains"]), kernel: str | None = None,
                sigma2_prior: str | None = None, fix: dict[str, float] | None = None,
                risk_levels: Sequence[float] | None = None,
                **setting_names: float) -> Roll:
    """One origin of a roll alone: the rows it has in svmh.roll with the same
    data and options, to the bit (its seed from `seed` and the origin). The
    options are svmh.roll's; `origin` a day's number or a date of the series.
    Ctrl-C stops it. Returns a Roll of that one origin."""
    series, fit = _prepared(data, input=input, scale=scale, column=column, dates=dates,
                            name=name, tails=tails, leverage=leverage, mean=mean,
                            regressors=regressors, iter=iter, burn=burn, thin=thin, seed=seed,
                            chains=chains, kernel=kernel, setting_names=setting_names,
                            sigma2_prior=sigma2_prior, fix=fix,
                            what="svmh.roll_origin")
    if origin is None:
        raise _error("origin is None, but must be a day's number (from 1) or a date")
    request = _request(series, origin, origin, 1, window, horizon, "origin")
    _set_risk_levels(fit, risk_levels)
    outcome = _svmh.roll_origin(series["given"], series["given_texts"], fit["request"],
                                request, request["first"])
    _warn_origins(outcome)
    return Roll(outcome, request, fit, series)


class Comparison:
    """Several models' rolling forecasts on the same origins, compared.

    names     the models, the first the one the others are measured against
    table     pandas DataFrame, a row a model and day ahead: model, step,
              scored (rows with a score), log_score_sum, crps_mean, coverage
              (the share of scored days the 5-95% band covered), and against
              the first model (NaN for it): log_score_diff (the sum of the
              log-score differences over the origins both scored, > 0
              favouring the model), diff_se (its standard error, from a
              long-run variance of hac_lags Bartlett lags for forecasts whose
              days overlap), dm_statistic and p_value (two-sided, the normal
              law); origins, the origins both scored, and hac_lags
    pit       pandas DataFrame, a row a model and day ahead: n, ks_statistic
              and p_value of the Kolmogorov-Smirnov test of the PIT values
              against the uniform law
    backtests pandas DataFrame, a row a model, day ahead and level of each
              roll with risk columns: days, hits, hit_rate, the likelihood
              ratios and p-values of Kupiec's unconditional coverage
              (kupiec_), Christoffersen's independence (independence_) and
              conditional coverage (conditional_) tests, and the
              Acerbi-Szekely z2 of the expected shortfall with its one-sided
              p-value z2_p (0 under the model, below 0 when the risk is
              under-stated); also in report and text
    text      the comparison as the library writes its CSV (the table's
              first ten columns), what svmh --compare-out writes for the
              same tables and names; to_csv(path) writes it
    report    the comparison aligned and rounded, with a legend: what svmh
              --compare prints, and what str() and repr() show
    rolls     the tables compared, as DataFrames (Roll.table)
    series_name   the first roll's series' name, the picture's title ("" for
              a table from a file)
    """

    def __init__(self, names, frames, dates, result, pit, series_name, files=()):
        self.names = names
        self._files = list(files)  # the tables' files it read, which it never writes
        self.series_name = series_name
        self.rolls = frames
        self._dates = dates
        self.text = result["csv"]
        self.report = result["text"]
        self.origin_step = result["origin_step"]
        pd = _tables.pandas_for("svmh.compare")
        rows = [{**r, "model": names[r["model"]]} for r in result["rows"]]
        self.table = pd.DataFrame(rows, columns=COMPARISON_COLUMNS)
        for c in ("origins", "hac_lags"):
            self.table[c] = self.table[c].astype("Int64")
        self.pit = pd.DataFrame(pit, columns=["model", "step", "n", "ks_statistic", "p_value"])
        backtests = [{**b, "model": names[b["model"]]} for b in result["backtests"]]
        self.backtests = pd.DataFrame(backtests, columns=BACKTEST_COLUMNS)

    def _repr_html_(self) -> str:
        """The comparison in a notebook: its models and tables."""
        return _notebook.comparison_html(self)

    def __str__(self) -> str:
        return self.report

    def __repr__(self):
        return f"<svmh.Comparison of {', '.join(map(repr, self.names))}>\n{self.report}"

    def _check_apart(self, path, what):
        """Refuses (InputError svmh:sameFile) a file that is one of the tables compared."""
        _svmh.files_apart([(path, what)],
                                 [(f, "a compared table") for f in self._files])

    def to_csv(self, path: str | os.PathLike) -> None:
        """Writes the library's CSV of the comparison, complete or not at all;
        never onto a table it compared (InputError svmh:sameFile)."""
        self._check_apart(path, "to_csv's file")
        _svmh.write_file(path, self.text.encode("utf-8", "surrogatepass"))

    def plot(self, file: str | os.PathLike | None = None, *,
             step: int = 1) -> matplotlib.figure.Figure:
        """The cumulative log-score difference of each model against the first
        over the origins (their dates where the series has them), and a
        histogram of each model's PIT values (10 bins, the uniform law's level
        drawn), for forecasts `step` days ahead; drawn with matplotlib.

        file    None: a pyplot figure, to be shown; else written there, its
                format by the ending (.png, .pdf or .svg), whole or not at all
        step    the day ahead of the forecasts drawn, one that every table has (1)

        Returns the Figure. Raises InputError for another ending or a step
        that no table has."""
        from . import _plot

        if file is not None:
            self._check_apart(file, "plot's file")
        return _plot.plot_comparison(self, file, step)


def _roll_source(what, value):
    """(text, source, dates, frame) of a Roll or of a roll table's file."""
    if isinstance(value, Roll):
        return value.text, f"the roll {what}", value.dates, value.table
    if isinstance(value, (str, bytes, os.PathLike)):
        path = os.fspath(value)
        try:
            with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
                text = f.read()
        except OSError as e:
            raise OSError(f"cannot read {_svmh.printable_text(os.fsdecode(path))}: {e.strerror}") \
                from None
        return text, path, None, _roll_frame(text, None, "svmh.compare", os.fsdecode(path))
    raise TypeError(f"the roll {what} is a {type(value).__name__}, but must be an svmh.Roll or "
                    "the path of a roll table (svmh --roll-out)")


def compare(rolls: Mapping[str, Roll | str | os.PathLike] | Sequence[Roll | str | os.PathLike],
            names: Sequence[str] | None = None) -> Comparison:
    """Compares models' rolling forecasts of the same origins: rolls a dict of
    name: Roll (or the path of a table the tool's --roll-out wrote), in order,
    the first the reference; or a list of them, with `names` (by default
    each Roll's label). Returns a Comparison: its table, the PIT's tests and
    plot(). Raises InputError for fewer than two models, names that do not
    fit them, or a model that shares no origin with the first (the library's
    reason)."""
    if isinstance(rolls, dict):
        if names is not None:
            raise _error("names is given, but rolls is a dict whose keys name them")
        names, values = [str(k) for k in rolls], list(rolls.values())
    elif isinstance(rolls, (list, tuple)):
        values = list(rolls)
        if names is None:
            names = [v.label if isinstance(v, Roll) else os.fsdecode(os.path.basename(os.fspath(v)))
                     for v in values]
            if len(set(names)) != len(names):
                raise _error("the rolls' models share a name (" + ", ".join(names) +
                             "): give names=, one a roll")
        elif isinstance(names, str) or len(names) != len(values):
            raise _error(f"names must be a list of {len(values)} texts, one a roll")
        else:
            names = list(names)
    else:
        raise TypeError("rolls must be a dict of name: Roll, or a list of Rolls")
    for n in names:
        if not isinstance(n, str):
            raise _error(f"names holds {n!r}, but each must be a text")
    if len(set(names)) != len(names):
        raise _error("names holds a name twice: each roll needs its own")
    if len(values) < 2:
        raise _error(f"a comparison needs two rolls at least, but has {len(values)}")
    sources = [_roll_source(repr(n), v) for n, v in zip(names, values)]
    result = _svmh.compare_rolls([s[0] for s in sources],
                                      [s[1] for s in sources], names)
    pit = []
    for n, (_, _, _, frame) in zip(names, sources):
        for s in sorted(set(frame["step"])):
            # NaN, a missing day's, is left out by the library.
            count, statistic, p = _svmh.pit_uniformity(
                frame.loc[frame["step"] == s, "pit"].to_numpy())
            pit.append({"model": n, "step": int(s), "n": count, "ks_statistic": statistic,
                        "p_value": p})
    series_name = values[0].name if isinstance(values[0], Roll) else ""
    files = [v for v in values if not isinstance(v, Roll)]
    return Comparison(names, [s[3] for s in sources], [s[2] for s in sources], result, pit,
                      series_name, files)
