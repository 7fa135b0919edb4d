"""A series from pandas: a Series, or a DataFrame's column by name, with its dates.

The columns are chosen by the library, by the rules of the tool's table reader
(--column, --date-column), from the labels' texts: the name exactly, else the
one name equal in any case; without a name, the one column left besides the
dates; the dates from the first column named date or time in any case, else
from the index. A name two columns share is refused rather than read from the
first of them.
"""

import sys

import numpy as np

from . import _dates, _svmh


def _input_error(message, identifier="svmh:badSeries"):
    from ._draws import InputError  # the package's error type; imported late to avoid a cycle

    return InputError(identifier, message)


def is_frame(data):
    """Whether `data` is a pandas DataFrame (pandas is never imported for it)."""
    pd = sys.modules.get("pandas")
    return pd is not None and isinstance(data, pd.DataFrame)


def is_series(data):
    pd = sys.modules.get("pandas")
    return pd is not None and isinstance(data, pd.Series)


# Python's names of the options in the library's refusals of its columns.
_OPTION_WORDS = {"column": "column=", "column_usage": "column='NAME'", "date_column": "dates=",
                 "date_column_usage": "dates='NAME'", "rename": "rename one of them"}


def _shown(label):
    """A column's label as a message shows it, by the library's rule."""
    return _svmh.shown_column_name(str(label))


def _positions(labels, column, dates):
    """(series, dates or None): the positions of the columns, chosen by the
    library from the labels' texts (str of a label that is not a text: a
    number, None)."""
    try:
        return _svmh.table_columns([str(c) for c in labels], "" if column is None else str(column),
                                   dates if isinstance(dates, str) else "", "data",
                                   _OPTION_WORDS)
    except ValueError as e:
        raise _input_error(str(e)) from None


def numbers_of(series, what):
    """The values of a pandas Series as float64, a missing value (pd.NA) as NaN
    for the input check to refuse; TypeError unless they are real numbers
    (integers or floats, numpy's or pandas' nullable ones)."""
    if getattr(series.dtype, "kind", "O") not in "iuf":
        raise TypeError(f"{what} holds values of type {series.dtype}, but must be numbers")
    return series.to_numpy(dtype=np.float64, na_value=np.nan)


def _dates_of_column(frame, i):
    import pandas as pd

    try:
        return _dates.checked(pd.Index(frame.iloc[:, i]), len(frame))
    except ValueError as e:
        raise _input_error(f"the dates' column {_shown(frame.columns[i])} of data: {e}",
                           getattr(e, "identifier", "svmh:badArgument")) from None


def choose(frame, column, dates):
    """(values, dates, name) of the DataFrame's series: `column` chooses it (a
    label), `dates` the dates (values, a column's label, or None: the column
    named date or time, else the index)."""
    labels = list(frame.columns)
    value, date = _positions(labels, column, dates)
    values = numbers_of(frame.iloc[:, value], f"column {_shown(labels[value])} of data")
    if dates is None or isinstance(dates, str):
        dates = _dates_of_column(frame, date) if date is not None else _dates.from_index(frame)
    return values, dates, str(labels[value])


def series_of(data, column, dates):
    """(values, dates, name) of what svmh.fit was given: a DataFrame's column
    (choose), a Series with its name and the dates of its index, or anything
    else as it is, without a name (None)."""
    if is_frame(data):
        return choose(data, column, dates)
    kind = type(data).__name__
    if column is not None:
        raise _input_error(f"column={column!r} chooses a column of a DataFrame, but data is "
                           f"a {kind}", "svmh:badArgument")
    if isinstance(dates, str):
        raise _input_error(f"dates={dates!r} names a column of a DataFrame, but data is a "
                           f"{kind}: give one date a value", "svmh:badArgument")
    if is_series(data):
        dates = _dates.from_index(data) if dates is None else dates
        return numbers_of(data, "data"), dates, None if data.name is None else str(data.name)
    return data, dates, None
