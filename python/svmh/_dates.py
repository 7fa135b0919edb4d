"""Dates of a series: checked, kept as numpy values that save and load, shown as text."""

import numpy as np


def _input_error(message, identifier="svmh:badArgument"):
    from ._draws import InputError  # the package's error type; imported late to avoid a cycle

    return InputError(identifier, message)


def _as_array(dates):
    """`dates` as a 1-D numpy array: numbers (datenum, decimal years) stay
    numbers; datetime.date, datetime.datetime, pandas Timestamps and ISO texts
    become numpy datetime64. InputError for values that are neither."""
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
    return a


def _texts(a):
    """The dates as the library reads them: ISO texts at their own unit, or
    numbers in their round-trip form (NaT and nan as such)."""
    if a.dtype.kind == "M":
        # The coarsest unit that keeps every value as it is: days, seconds, or the array's own.
        unit = next((u for u in ("D", "s") if np.all(np.isnat(a) | (a.astype(f"datetime64[{u}]") == a))),
                    None)
        return [str(v) for v in (np.datetime_as_string(a, unit=unit) if unit
                                 else np.datetime_as_string(a))]
    return [repr(float(v)) for v in a]


def _ordered(a, n, what):
    """a, once it holds n dates, none missing, each after the one before: the
    library's rule of every front end's dates (InputError svmh:badDates)."""
    if a.size != n:
        raise _input_error(f"{what} has {a.size} values, but the input has {n}")
    if a.dtype.kind == "f" and np.any(np.isinf(a)):
        raise _input_error(f"{what} must be finite numbers")
    from . import _svmh

    problem = _svmh.dates_problem(_texts(a), what)
    if problem is not None:
        raise _input_error(problem, "svmh:badDates")
    return a


def checked(dates, n, what="dates"):
    """`dates` as a 1-D numpy array of n values (_as_array), none missing and
    increasing, which a saved fit keeps without pickling."""
    if dates is None:
        return None
    return _ordered(_as_array(dates), n, what)


def from_index(series):
    """The dates of a pandas Series (or DataFrame) from its index, or None: a
    DatetimeIndex, a PeriodIndex, or any index other than the default 0..n-1
    (a RangeIndex, or those numbers read back from a file, as the tool reads
    pandas' unnamed index) whose values read as dates or numbers. An index of dates must follow the
    rule of every series' dates (a NaT or a date out of order is refused, not
    dropped); an index of names is no dates."""
    index = getattr(series, "index", None)
    if index is None or not hasattr(series, "to_numpy"):
        return None
    n = len(index)
    if type(index).__name__ == "RangeIndex" and index.start == 0 and index.step == 1:
        return None
    if type(index).__name__ == "PeriodIndex":
        index = index.to_timestamp()
    try:
        a = _as_array(index)
    except ValueError:
        return None  # an index of names, say: not dates
    if a.dtype.kind in "iu" and np.array_equal(a, np.arange(n)):
        return None  # pandas' default numbering, read back from a file: no dates
    return _ordered(a, n, "the index's dates")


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
