"""The library's result tables as pandas DataFrames: the summary, the
volatility table and the forecast table, with the tool's column names."""

import numpy as np

from . import _dates

# The columns of a summary row, as the library's rows name them; the tool
# prints the quantiles as 5%, 50%, 95%.
SUMMARY_COLUMNS = ["mean", "sd", "q05", "q50", "q95", "ess", "mcse", "rhat", "ess_bulk",
                   "ess_tail"]
# The columns of --vol-out and of --predict-out after their first.
VOLATILITY_COLUMNS = ["vol_q05", "vol_q50", "vol_q95"]
FORECAST_COLUMNS = ["vol_mean", "vol_q05", "vol_q50", "vol_q95", "return_q05", "return_q95"]


def pandas_for(what):
    """pandas, or an ImportError saying that `what` needs it."""
    try:
        import pandas
    except ImportError:
        raise ImportError(f"{what} returns a pandas DataFrame, but pandas cannot be imported: "
                          "install it (Debian's python3-pandas)") from None
    return pandas


def summary_frame(rows, what):
    """A row a quantity (phi, mu, sigma, vol(t)...), indexed by its name."""
    pd = pandas_for(what)
    index = pd.Index([r["name"] for r in rows], name="quantity", dtype=object)
    return pd.DataFrame([[r[c] for c in SUMMARY_COLUMNS] for r in rows], index=index,
                        columns=SUMMARY_COLUMNS, dtype=np.float64)


def _time_index(pd, dates, n):
    """The index of a table of n times (none without a stored draw): the
    dates (named date), else t = 1..n, as the first column of --vol-out."""
    if dates is not None:
        d = np.asarray(dates)
        return pd.Index(d if d.size == n else d[:0], name="date")
    return pd.Index(np.arange(1, n + 1), name="t")


def volatility_frame(q05, q50, q95, dates, what):
    pd = pandas_for(what)
    return pd.DataFrame({"vol_q05": q05, "vol_q50": q50, "vol_q95": q95},
                        index=_time_index(pd, dates, len(q05)), columns=VOLATILITY_COLUMNS)


def forecast_frame(table, horizon, dates, what):
    """A row a step (1..H), the columns of --predict-out, the forecast's date
    first where the fit's dates tell it."""
    pd = pandas_for(what)
    n = len(table["vol_mean"])  # no row without a stored draw, as the tool's table
    frame = pd.DataFrame({c: table[c] for c in FORECAST_COLUMNS},
                         index=pd.Index(np.arange(1, n + 1), name="step"), columns=FORECAST_COLUMNS)
    days = _dates.following(dates, horizon)
    if days is not None and n == horizon:
        frame.insert(0, "date", days)
    return frame


def span_text(dates):
    """'first to last' of the dates as warnings show them, '' without dates."""
    if dates is None or np.size(dates) == 0:
        return ""
    ends = _dates.as_text(np.asarray(dates).ravel()[[0, -1]], 2)
    return f"{ends[0]} to {ends[1]}"
