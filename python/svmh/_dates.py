"""Dates of a series: checked, kept as numpy values that save and load, shown as text."""

import numpy as np


def _input_error(message):
    from ._draws import InputError  # the package's error type; imported late to avoid a cycle

    return InputError("svmh:badArgument", message)


def checked(dates, n):
    """`dates` as a 1-D numpy array of n values: numbers (datenum, decimal years)
    stay numbers; datetime.date, datetime.datetime, pandas Timestamps and ISO
    texts become numpy datetime64, which a saved fit keeps without pickling."""
    if dates is None:
        return None
    if getattr(dates, "tz", None) is not None:  # a zoned pandas index: its UTC times
        dates = dates.tz_convert("UTC").tz_localize(None)
    a = np.asarray(dates)
    if a.ndim != 1:
        a = a.ravel()
    if a.dtype.kind not in "iufM":
        try:
            a = np.asarray(a.tolist(), dtype="datetime64")
        except (TypeError, ValueError):
            raise _input_error("dates must be numbers or dates (datetime64, datetime.date, "
                               "ISO texts such as '1998-08-31')") from None
    if a.size != n:
        raise _input_error(f"dates has {a.size} values, but the input has {n}")
    if a.dtype.kind == "M" and np.any(np.isnat(a)):
        raise _input_error("dates holds a missing date (NaT)")
    if a.dtype.kind == "f" and not np.all(np.isfinite(a)):
        raise _input_error("dates must be finite numbers")
    return a


def from_index(series):
    """The dates of a pandas Series (or DataFrame) from its index, or None: a
    DatetimeIndex, a PeriodIndex, or any index other than the default 0..n-1
    whose values read as dates or numbers."""
    index = getattr(series, "index", None)
    if index is None or not hasattr(series, "to_numpy"):
        return None
    n = len(index)
    if type(index).__name__ == "RangeIndex" and index.start == 0 and index.step == 1:
        return None
    if type(index).__name__ == "PeriodIndex":
        index = index.to_timestamp()
    try:
        return checked(index, n)
    except ValueError:
        return None  # an index of names, say: not dates


def as_text(dates, n):
    """One text a point, as a warning shows it: ISO dates (with the time of day
    only where there is one), numbers as %.10g; [] without n dates."""
    if dates is None:
        return []
    a = np.asarray(dates)
    if a.size != n:
        return []
    if a.dtype.kind == "M":
        days = a.astype("datetime64[D]")
        unit = "D" if np.all(days == a) else "s"
        return [str(v) for v in np.datetime_as_string(a, unit=unit)]
    return [f"{float(v):.10g}" for v in a.ravel()]


def following(dates, horizon):
    """The dates of the `horizon` days after the last of a daily series: the
    business days after a series of weekdays (holidays left out of it do not
    matter), the calendar days after one with weekend days; None where the next
    days cannot be known (numbers such as decimal years, times of day, or
    gaps of more than a day as a rule). Every front end that dates a forecast
    (its table, its plot) takes them from here."""
    if dates is None:
        return None
    a = np.asarray(dates)
    if a.dtype.kind != "M" or a.size < 2:
        return None
    days = a.astype("datetime64[D]")
    if not np.all(days == a):
        return None
    steps = np.arange(1, horizon + 1)
    if np.all(np.is_busday(days)) and \
            np.median(np.busday_count(days[:-1], days[1:])) == 1:
        return np.busday_offset(days[-1], steps).astype(a.dtype)
    if np.median(np.diff(days).astype(np.int64)) == 1:
        return (days[-1] + steps).astype(a.dtype)
    return None
