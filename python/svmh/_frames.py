"""A series from pandas: a Series, or a DataFrame's column by name, with its dates.

The columns are chosen by the rules of the tool's table reader (--column,
--date-column): the name exactly, else the one name equal in any case; without
a name, the one column left besides the dates; the dates from the first column
named date or time in any case, else from the index. A name two columns share
is refused rather than read from the first of them.
"""

import sys

import numpy as np

from . import _dates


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


def _printable(text):
    """A name as a message shows it: control characters escaped, the rest as written."""
    return "".join(c if c.isprintable() else repr(c)[1:-1] for c in text)


def _shown(label):
    """A column's label in a list of columns: in double quotes, as CSV writes
    it, when it is empty or holds a comma, a quote or space at either end."""
    name = _printable(str(label))
    if name and not any(c in name for c in ',"') and name == name.strip():
        return name
    return '"' + name.replace('"', '""') + '"'


def _list_of(labels, which):
    return ", ".join(_shown(labels[i]) for i in which)


def _numbers_of(which):
    numbers = [str(i + 1) for i in which]
    return ", ".join(numbers[:-1]) + " and " + numbers[-1] if len(numbers) > 1 else numbers[0]


def _folded(label):
    return label.lower() if isinstance(label, str) else label


def _find_column(labels, wanted, option):
    """The position of the column `wanted` (given as `option`): its label
    exactly, else the one label equal in any case."""
    exact = [i for i, c in enumerate(labels) if c == wanted]
    if len(exact) == 1:
        return exact[0]
    shown = _printable(str(wanted))
    if len(exact) > 1:
        raise _input_error(f"data has {len(exact)} columns named '{shown}' (columns "
                           f"{_numbers_of(exact)}), so {option} cannot tell them apart: "
                           "rename one of them")
    any_case = [i for i, c in enumerate(labels)
                if isinstance(wanted, str) and isinstance(c, str) and c.lower() == wanted.lower()]
    if len(any_case) == 1:
        return any_case[0]
    if len(any_case) > 1:
        raise _input_error(f"data has more than one column named '{shown}' in some case "
                           f"({_list_of(labels, any_case)}): give the name exactly")
    raise _input_error(f"data has no column '{shown}' (its columns: "
                       f"{_list_of(labels, range(len(labels))) or 'none'})")


def _found_date_column(labels):
    """The first column named date or time in any case (refused when another
    column has that name in some case), else None."""
    for i, label in enumerate(labels):
        name = _folded(label)
        if name not in ("date", "time"):
            continue
        same = [j for j, c in enumerate(labels) if _folded(c) == name]
        if len(same) > 1:
            raise _input_error(f"data has {len(same)} columns named {name} in some case "
                               f"({_list_of(labels, same)}: columns {_numbers_of(same)}): "
                               "choose the dates with dates='NAME'")
        return i
    return None


def _value_column(labels, date, column):
    if column is not None:
        return _find_column(labels, column, "column=")
    left = [i for i in range(len(labels)) if i != date]
    if len(left) == 1:
        return left[0]
    every = _list_of(labels, range(len(labels))) or "none"
    if not left:
        raise _input_error(f"data has no column for the series besides its dates (its columns: "
                           f"{every})")
    raise _input_error(f"data has columns {every}: choose the series with column='NAME'")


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
    date = _find_column(labels, dates, "dates=") if isinstance(dates, str) else \
        _found_date_column(labels)
    value = _value_column(labels, date, column)
    if value == date:
        raise _input_error(f"data: the series' column {_shown(labels[value])} is also the "
                           "date column")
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
