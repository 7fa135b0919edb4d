"""The model on the returns themselves: r_t = x_t' beta + exp(h_t/2) e_t.

Its options (tails, leverage, mean, regressors) as svmh.fit takes them, the
regressors from a matrix or a pandas table with their dates checked against
the series', and the model as the extension takes it: a dict of tails,
leverage, mean, regressors (T x q, column order) and regressor_names. The
design itself (the constant, the previous return, the days made missing),
the parameters' names and every refusal of the model are the library's.
"""

import numpy as np

from . import _dates, _frames, _svmh

# The options' names as refusals write them.
OPTIONS = "tails=, leverage=, mean= and regressors="


def _input_error(identifier, message):
    from ._draws import InputError  # the package's error type; imported late to avoid a cycle

    return InputError(identifier, message)


def chosen(tails, leverage, mean, regressors):
    """None when none of the options is given (the model on y), else the
    model's dict with its words checked, the regressors not yet read."""
    if tails is None and leverage is None and mean is None and regressors is None:
        return None
    tails = "normal" if tails is None else tails
    mean = "none" if mean is None else mean
    for what, word, words in (("tails", tails, "'normal' or 't'"),
                              ("mean", mean, "'none', 'constant' or 'ar1' .. 'ar10'")):
        if not isinstance(word, str):
            raise _input_error("svmh:badModel", f"{what} is {word!r}, but must be {words}")
    _svmh.check_model_words(tails, mean)
    leverage = False if leverage is None else leverage
    if not isinstance(leverage, (bool, np.bool_)):
        raise _input_error("svmh:badModel", f"leverage is {leverage!r}, but must be True or False")
    return {"tails": tails, "leverage": bool(leverage), "mean": mean, "regressor_names": [],
            "regressor_dates": None}


def for_library(model, regressors):
    """The dict the extension takes: the record's model and its regressors."""
    X = None if regressors is None else np.asfortranarray(regressors, dtype=np.float64)
    return {**model, "regressors": X}


def _frame_regressors(frame):
    """(values T x q, names, dates or None) of a DataFrame: every column a
    regressor but the dates' (the first named date or time, in any case),
    whose dates are that column's or else its index's."""
    labels = list(frame.columns)
    date = next((i for i, c in enumerate(labels) if str(c).lower() in ("date", "time")), None)
    kept = [i for i in range(len(labels)) if i != date]
    if not kept:
        raise _input_error("svmh:badRegressors",
                           "regressors has no column of values besides its dates")
    columns = [_frames.numbers_of(frame.iloc[:, i],
                                  f"regressor {_frames._shown(labels[i])}") for i in kept]
    if date is not None:
        import pandas as pd

        try:
            dates = _dates.checked(pd.Index(frame.iloc[:, date]), len(frame))
        except ValueError as e:
            raise _input_error("svmh:badRegressors",
                               f"the dates' column {_frames._shown(labels[date])} of regressors: "
                               f"{e}") from None
    else:
        dates = _dates.from_index(frame)
    return np.column_stack(columns), [str(labels[i]) for i in kept], dates


def _regressor_values(regressors):
    """(values T x q, names, dates or None) of a matrix, a DataFrame or a Series."""
    if _frames.is_frame(regressors):
        return _frame_regressors(regressors)
    if _frames.is_series(regressors):
        values = _frames.numbers_of(regressors, "regressors")
        names = [] if regressors.name is None else [str(regressors.name)]
        return values.reshape(-1, 1), names, _dates.from_index(regressors)
    a = np.asarray(regressors)
    if a.dtype.kind not in "iuf":
        raise TypeError("regressors must be a real numeric matrix (T x q), or a pandas table")
    if a.ndim == 1:
        a = a.reshape(-1, 1)
    if a.ndim != 2 or a.shape[1] == 0:
        raise _input_error("svmh:badRegressors",
                           f"regressors has shape {a.shape}, but must be T x q: a column a "
                           "regressor, a row a return")
    return a.astype(np.float64), [], None


def with_regressors(model, regressors):
    """The model with the regressors read: (model, regressors or None), the
    model's regressor_names theirs and its regressor_dates their dates' texts
    (None without), which the library checks against the series' own."""
    if regressors is None:
        return model, None
    values, names, dates = _regressor_values(regressors)
    texts = None if dates is None else _dates.as_text(dates, values.shape[0])
    return ({**model, "regressor_names": names, "regressor_dates": texts},
            np.asfortranarray(values))


def days_ahead(regressors):
    """The regressors' values on the days a forecast covers, as the library's
    check takes them: a dict of values, names and dates' texts ([] without)."""
    values, names, dates = _regressor_values(regressors)
    texts = [] if dates is None else _dates.as_text(dates, values.shape[0])
    return {"values": np.asfortranarray(values), "names": names, "dates": texts}


def design(returns, model, regressors):
    """The library's design of the returns (NaN on a missing day): a dict of
    the chains' returns, the log squares of the observed days, the
    parameters' names and the terms of beta (_svmh.returns_design)."""
    return _svmh.returns_design(np.ascontiguousarray(returns, dtype=np.float64),
                    for_library(model, regressors))


def parameter_names(fit_record):
    """The columns of a fit's parameter draws: phi, mu, sigma, and those of
    its model on the returns (nu, rho, beta_0, ...)."""
    if getattr(fit_record, "model", None) is None:
        return ["phi", "mu", "sigma"]
    return design(fit_record.returns, fit_record.model, fit_record.regressors)["parameter_names"]


def described_names(fit_record):
    """The parameters' names with what each beta multiplies, as the library
    writes them ("beta_1 (previous return)"), for the plots' titles."""
    if getattr(fit_record, "model", None) is None:
        return ["phi", "mu", "sigma"]
    return design(fit_record.returns, fit_record.model, fit_record.regressors)["described_names"]


def beta_terms(fit_record):
    """What each beta multiplies ("beta_0 constant", "beta_2 wave"), the
    regressors' names as typed; none for the model on y."""
    if getattr(fit_record, "model", None) is None:
        return []
    terms = design(fit_record.returns, fit_record.model, fit_record.regressors)["beta_terms"]
    return [f"beta_{j} {term}" for j, term in enumerate(terms)]


def beta_line(fit_record):
    """What each beta multiplies, as the tool's summary says it after its
    table ("the mean x_t' beta: beta_0 constant, ..."), or ''."""
    terms = beta_terms(fit_record)
    if not terms:
        return ""
    return "the mean x_t' beta: " + ", ".join(map(_svmh.printable_text, terms)) + "\n"


def words(model):
    """A model in a few words: "model on y" (None), or the tails with the
    leverage and mean ("t tails, leverage, mean ar1")."""
    if model is None:
        return "model on y"
    said = [f"{model['tails']} tails"]
    if model["leverage"]:
        said.append("leverage")
    if model["mean"] != "none":
        said.append(f"mean {model['mean']}")
    return ", ".join(said)
