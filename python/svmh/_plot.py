"""Pictures of a fit: the parameters' traces and densities, the volatility's band
with its forecast, and the QQ plot of the residuals, drawn with matplotlib.

Every number drawn of the volatility is one of the library's tables (Fit.vol_table
and the forecast table); Python only places them. A figure meant for a file is a
matplotlib.figure.Figure of its own, never one of pyplot's, so the user's backend
and pyplot's figures stay as they were; only a figure without a file comes from
pyplot, to be shown. Texts a user gives reach matplotlib as plain text.
"""

import io
import os
import statistics
import textwrap

import numpy as np

from . import _dates, _draws, _returns, _svmh

try:
    import matplotlib
    import matplotlib.dates as mdates
    import matplotlib.figure
    import matplotlib.ticker as mticker
except ImportError as e:  # the plots are an extra: the rest of svmh needs no matplotlib
    raise ImportError("svmh's plots need matplotlib (Debian's python3-matplotlib)") from e

_FORMATS = {".png": "png", ".pdf": "pdf", ".svg": "svg"}
# No creation time in a PDF or SVG, so that one fit gives one file's bytes.
_METADATA = {"png": None, "pdf": {"CreationDate": None}, "svg": {"Date": None}}
# Never TeX or mathtext: a name such as "$x$" or "\frac" is shown as typed.
_PLAIN = {"parse_math": False, "usetex": False}
_BAND, _MEDIAN = "#9db3e6", "#1f3f99"
_FAN, _FAN_MEDIAN = "#f29933", "#d95900"
_DPI = 100
# Parameters that lie in (-1, 1): their axes end there, however close the draws.
_BOUNDS = {"phi": (-1.0, 1.0), "rho": (-1.0, 1.0)}


def plot(fit, file=None, *, annualize=1, name=None, units=None, forecast=None):
    """The traces (one colour a chain) and densities of phi, mu and sigma (and of
    a model on the returns' nu, rho and beta_j, a row each), and the
    volatility's posterior median with its 5-95% band over time; with `forecast`
    (a result of predict, or a horizon for fit.predict) the forecast's median and
    band continue after the last day, with a panel of the last days large.

    file       None: a pyplot figure, to be shown; else the picture is written
               there, its format by the ending (.png, .pdf or .svg), whole or
               not at all (an earlier file of that name is kept if it fails)
    annualize  the volatility times sqrt(annualize) (252 for daily returns)
    name       the series' name for the titles (the fit's by default)
    units      the volatility's unit for its axis ("percent" for a fit of prices)

    Returns the matplotlib Figure. Raises InputError for another ending or an
    option out of range (before anything is drawn) and OSError naming the file
    when it cannot be written."""
    target = _target(file)
    name = _option_text("name", fit.name if name is None else name)
    units = _option_text("units", ("percent" if fit.input == "prices" else "")
                         if units is None else units)
    names = _returns.parameter_names(fit)
    p, h = _checked_draws(fit, names)
    x, kind = _time_axis(fit.dates, h.shape[1])
    band = _band_columns(fit.vol_table(annualize))
    ahead = _forecast_band(fit, forecast, annualize)
    rows = len(names)
    with matplotlib.rc_context({"text.usetex": False}):
        # phi, mu, sigma and the volatility as they always were; a model's
        # further parameters a shorter row each.
        fig = _new_figure(target, (10, 12.5 if rows == 3 else 4.4 + 2.7 * rows))
        grid = fig.add_gridspec(rows + 1, 6)
        _draw_parameters(fig, grid, p, np.asarray(fit.chain).ravel(), names,
                         _returns.described_names(fit))
        labels = _VolatilityLabels(annualize, units)
        if ahead is None:
            _draw_volatility(fig.add_subplot(grid[rows, :]), x, kind, band, None, labels, None)
        else:
            _draw_volatility(fig.add_subplot(grid[rows, :4]), x, kind, band, ahead, labels, None)
            recent = slice(max(0, x.size - 5 * ahead[0].size), x.size)
            heading = f"last {x[recent].size} days, {ahead[0].size} ahead"
            _draw_volatility(fig.add_subplot(grid[rows, 4:]), x[recent], kind,
                             [b[recent] for b in band], ahead, labels, heading)
        _name_figure(fig, name)
        _write(fig, target)
    return fig


def plot_residuals(fit, file=None, *, name=None):
    """The QQ plot of Fit.residuals() against the normal law, their law under
    the model with k = 1: points on the diagonal where the model holds, bending
    away at heavy tails or skew. `file` and the result as for plot; a fit made
    from y has no residuals (InputError)."""
    target = _target(file)
    name = _option_text("name", fit.name if name is None else name)
    res = np.sort(fit.residuals())
    if res.size < 2 or not np.all(np.isfinite(res)):
        raise _draws.InputError("svmh:badArgument",
                                "the residuals must be at least two finite numbers to be drawn")
    normal = np.array([statistics.NormalDist().inv_cdf((i - 0.5) / res.size)
                       for i in range(1, res.size + 1)])
    with matplotlib.rc_context({"text.usetex": False}):
        fig = _new_figure(target, (6.5, 6.5))
        ax = fig.add_subplot()
        ax.plot(normal, res, ".", markersize=4, color=_MEDIAN, label="residuals")
        ax.plot(normal[[0, -1]], normal[[0, -1]], color="#cc2222", label="normal law")
        ax.margins(0.05)
        ax.set_xlabel("normal quantile", **_PLAIN)
        ax.set_ylabel("standardised residual d_t / exp(h_t/2)", **_PLAIN)
        ax.set_title("QQ plot of the standardised residuals\nagainst the normal law", **_PLAIN)
        _name_figure(fig, name)
        _write(fig, target)
    return fig


def _shown_text(text):
    """A text as the plots show it: control characters written out (\\n, \\t,
    \\x01), by the library's printable_text, as every front end shows them."""
    return _svmh.printable_text(text)


def _band_columns(table):
    """(q05, median, q95) of a volatility table, in either of its forms: the dict
    of time, q05, median, q95, or the table named as --vol-out's columns
    (vol_q05, vol_q50, vol_q95; a pandas DataFrame, say)."""
    def column(*names):
        for n in names:
            if n in table:
                return np.asarray(table[n], dtype=np.float64).ravel()
        raise _draws.InputError("svmh:badArgument",
                                f"the volatility table has no column {' or '.join(names)}")

    return (column("vol_q05", "q05"), column("vol_q50", "median"), column("vol_q95", "q95"))


def _target(file):
    """None, or (path, format) for a file whose ending names a format and whose
    folder exists: refused before anything is drawn."""
    if file is None:
        return None
    path = os.fspath(file)
    if isinstance(path, bytes):
        path = os.fsdecode(path)
    ending = os.path.splitext(path)[1]
    if ending.lower() not in _FORMATS:
        raise _draws.InputError(
            "svmh:badArgument",
            f"file must end in .png, .pdf or .svg, not {_shown_text(ending)!r} "
            f"({_shown_text(path)})")
    if os.path.isdir(path):
        raise IsADirectoryError(f"cannot write {_shown_text(path)}: it is a folder")
    folder = os.path.dirname(path)
    if folder and not os.path.isdir(folder):
        raise FileNotFoundError(f"cannot write {_shown_text(path)}: the folder "
                                f"{_shown_text(folder)} does not exist")
    return path, _FORMATS[ending.lower()]


def _option_text(what, value):
    if not isinstance(value, str):
        raise _draws.InputError("svmh:badArgument", f"{what} is {value!r}, but must be a text")
    return _shown_text(value)


def _checked_draws(fit, names):
    p = np.asarray(fit.param_draws, dtype=np.float64)
    h = np.asarray(fit.path_draws, dtype=np.float64)
    # Thinned paths have fewer rows than the parameters; the band is over them.
    rows = (p.shape[0] if p.ndim else -1) if getattr(fit, "full_paths", True) else h.shape[0]
    if p.ndim != 2 or p.shape[1] != len(names) or h.ndim != 2 or h.shape[0] != rows or \
            p.shape[0] < 2 or h.shape[1] == 0 or np.size(fit.chain) != p.shape[0]:
        raise _draws.InputError("svmh:badArgument",
                                f"the fit must hold n_keep x {len(names)} and n_keep x T draws, "
                                "n_keep >= 2, with a chain for each")
    if not (np.all(np.isfinite(p)) and np.all(np.isfinite(h))):
        raise _draws.InputError("svmh:nonFiniteDraws",
                                "the draws hold NaN or Inf values, which cannot be drawn")
    return p, h


def _forecast_band(fit, forecast, annualize):
    """None, or (step, q05, median, q95) of the forecast table at the plot's
    annualize, from the forecast's own draws (or those of fit.predict(horizon))."""
    if forecast is None:
        return None
    if _draws._is_real_scalar(forecast):
        forecast = fit.predict(forecast)
    try:
        fh, fr = forecast["h"], forecast["returns"]
    except (TypeError, KeyError, IndexError):
        raise _draws.InputError("svmh:badArgument",
                                "forecast must be a result of predict, or a horizon") from None
    fh = np.ascontiguousarray(fh, dtype=np.float64)
    fr = np.ascontiguousarray(fr, dtype=np.float64)
    if fh.ndim != 2 or fh.shape != fr.shape or fh.shape[1] == 0 or \
            not (np.all(np.isfinite(fh)) and np.all(np.isfinite(fr))):
        raise _draws.InputError("svmh:badArgument",
                                "forecast must hold finite n_keep x horizon draws h and returns")
    table = _svmh.forecast_table(fh, fr,
                                     _draws._real("annualize", annualize))
    return (np.arange(1, fh.shape[1] + 1),) + _band_columns(table)


def _time_axis(dates, T):
    """The points' places on the time axis and their kind: 'date' for datetimes,
    'year' for decimal years (all between 1000 and 3000, not all whole), else 't'
    (1..T without dates)."""
    if dates is None:
        return np.arange(1.0, T + 1), "t"
    a = _dates.checked(dates, T)
    if a.dtype.kind == "M":
        return a, "date"
    a = a.astype(np.float64)
    if np.all((a > 1000) & (a < 3000)) and np.any(a != np.floor(a)):
        return a, "year"
    return a, "t"


def _as_datetimes(years):
    """Decimal years as datetime64 (seconds): the year's start and its share of the year."""
    whole = np.floor(years)
    start = (whole - 1970).astype("int64").astype("datetime64[Y]").astype("datetime64[s]")
    end = (whole - 1969).astype("int64").astype("datetime64[Y]").astype("datetime64[s]")
    seconds = np.round((years - whole) * (end - start).astype(np.float64)).astype("int64")
    return start + seconds.astype("timedelta64[s]")


def _shown_x(x, kind):
    return _as_datetimes(x) if kind == "year" else x


def _after(x, kind, steps):
    """The places of the forecast's steps after the last point: the days after
    a daily series (those of the forecast's table), else steps of the series'
    median spacing."""
    if kind == "date":
        days = _dates.following(x, len(steps))
        if days is not None:
            return days
        ticks = x.astype("int64")  # in the dates' own unit
        return (ticks[-1] + np.round(_spacing(ticks) * steps).astype("int64")).astype(x.dtype)
    return x[-1] + _spacing(x) * steps


def _spacing(x):
    step = float(np.median(np.diff(x))) if x.size > 1 else 1.0
    return step if step > 0 else 1.0


class _VolatilityLabels:
    """The volatility panels' axis label and heading at an annualize and unit."""

    def __init__(self, annualize, units):
        annualised = float(annualize) != 1
        self.what = "annualised volatility" if annualised else "volatility"
        self.axis = f"volatility x sqrt({float(annualize):g})" if annualised else \
            "volatility exp(h_t/2)"
        if units:
            self.axis += f", {units}"


def _chain_colours(n):
    if n <= 10:
        return [matplotlib.colormaps["tab10"](i) for i in range(n)]
    if n <= 20:
        return [matplotlib.colormaps["tab20"](i) for i in range(n)]
    return [matplotlib.colormaps["turbo"](i / (n - 1)) for i in range(n)]


def _draw_parameters(fig, grid, p, chain, names, titles):
    """A trace and a density a parameter, titled by `titles` (the names with
    what each beta multiplies), the axes labelled by the names."""
    last = len(names) - 1
    ids = list(dict.fromkeys(chain.tolist()))
    colours = _chain_colours(len(ids))
    for i, what in enumerate(names):
        trace = fig.add_subplot(grid[i, :3])
        for c, colour in zip(ids, colours):
            draws = p[chain == c, i]
            trace.plot(np.arange(1, draws.size + 1), draws, color=colour, linewidth=0.6,
                       label=f"chain {c}")
        trace.margins(x=0, y=0.05)
        bounds = _BOUNDS.get(what, (-np.inf, np.inf))
        _clip_limits(trace.get_ylim, trace.set_ylim, bounds)
        trace.set_title(f"trace of {_shown_text(titles[i])}", **_PLAIN)
        trace.set_ylabel(what, **_PLAIN)
        if i == last:
            trace.set_xlabel("stored draw", **_PLAIN)
        if i == 0 and 1 < len(ids) <= 12:  # more would hide the trace; the colours still differ
            _legend_above_the_lines(trace, min(len(ids), 4), bounds)
        density = fig.add_subplot(grid[i, 3:])
        values = p[:, i]
        if values.size > 0 and np.all(values == values[0]):
            # A parameter held at a value has no density: its one value instead.
            density.axvline(values[0], color="#7f7f7f")
            half = 0.05 * max(abs(float(values[0])), 1.0)
            density.set_xlim(values[0] - half, values[0] + half)
            density.set_yticks([])
            density.set_title(f"{_shown_text(titles[i])}: every draw {values[0]:.6g}", **_PLAIN)
        else:
            density.hist(values, bins=40, density=True, color="#7f7f7f", edgecolor="white",
                         linewidth=0.3)
            density.margins(x=0.02, y=0.05)
            _clip_limits(density.get_xlim, density.set_xlim, bounds)
            density.set_title(f"posterior density of {_shown_text(titles[i])}", **_PLAIN)
            density.set_ylabel("density", **_PLAIN)
        if i == last:
            density.set_xlabel("value", **_PLAIN)


def _draw_volatility(ax, x, kind, band, ahead, labels, heading):
    """The band and median over x, and the forecast's continuing them from the
    last point; `heading` None for the whole path."""
    q05, q50, q95 = band
    shown = _shown_x(x, kind)
    ax.fill_between(shown, q05, q95, color=_BAND, alpha=0.5, linewidth=0, label="5-95% band")
    ax.plot(shown, q05, color=_BAND, linewidth=0.8, gid="vol_q05")
    ax.plot(shown, q95, color=_BAND, linewidth=0.8, gid="vol_q95")
    ax.plot(shown, q50, color=_MEDIAN, linewidth=1.2, gid="vol_q50", label="posterior median")
    if ahead is not None:  # from the last point's band and median on
        steps, f05, f50, f95 = ahead
        xf = _shown_x(np.concatenate([x[-1:], _after(x, kind, steps)]), kind)
        f05, f50, f95 = (np.r_[last[-1], f] for last, f in ((q05, f05), (q50, f50), (q95, f95)))
        ax.fill_between(xf, f05, f95, color=_FAN, alpha=0.3, linewidth=0, label="forecast 5-95%")
        ax.plot(xf, f05, color=_FAN, linewidth=0.8, gid="forecast_q05")
        ax.plot(xf, f95, color=_FAN, linewidth=0.8, gid="forecast_q95")
        ax.plot(xf, f50, color=_FAN_MEDIAN, linewidth=1.4, gid="forecast_q50",
                label="forecast median")
    ax.margins(x=0.01 if heading is None else 0.03, y=0.05)
    whole_path = heading is None
    if whole_path:
        ax.set_ylabel(labels.axis, **_PLAIN)
        heading = f"{labels.what}: posterior median and 5-95% band"
        _legend_above_the_lines(ax, 4)
    ax.set_title(heading, **_PLAIN)
    _label_time_axis(ax, kind, whole_path)


def _label_time_axis(ax, kind, whole_path):
    """Dates (and decimal years) by the span's own units, few enough to read:
    years over years, months over months; times as whole numbers."""
    if kind in ("date", "year"):
        locator = mdates.AutoDateLocator(minticks=3, maxticks=7 if whole_path else 5)
        ax.xaxis.set_major_locator(locator)
        ax.xaxis.set_major_formatter(mdates.ConciseDateFormatter(locator, usetex=False))
        ax.set_xlabel("date", **_PLAIN)
    else:
        ax.xaxis.set_major_locator(mticker.MaxNLocator(nbins=7 if whole_path else 4, integer=True))
        ax.set_xlabel("t", **_PLAIN)


def _clip_limits(get, set_limits, bounds):
    """An axis' padded limits cut back to the values' bounds (phi's at 1)."""
    low, high = get()
    set_limits(max(low, bounds[0]), min(high, bounds[1]))


def _legend_above_the_lines(ax, columns, bounds=(-np.inf, np.inf)):
    """The legend in one row at the top, in room added above every line, where it
    hides none of them; at the bottom, in room added below, where the room above
    would pass the upper bound of the values (phi's trace close to 1)."""
    bottom, top = ax.get_ylim()
    rows = -(-len(ax.get_legend_handles_labels()[1]) // columns)
    room = (0.12 + 0.1 * rows) * (top - bottom)
    if top + room <= bounds[1]:
        ax.set_ylim(bottom, top + room)
        where = "upper center"
    else:
        ax.set_ylim(max(bottom - room, bounds[0]), top)
        where = "lower center"
    legend = ax.legend(loc=where, ncol=columns, fontsize="small", framealpha=0.8,
                       handlelength=1.5, borderaxespad=0.3)
    for text in legend.get_texts():
        text.set_parse_math(False)


def _name_figure(fig, name):
    """The series' name once, above every panel; a long one on lines of its own
    (as typed otherwise), so that the layout keeps room for them all."""
    if name:
        width = int(fig.get_figwidth() * 9)  # characters of the bold title a line
        lines = textwrap.wrap(name, width, expand_tabs=False, replace_whitespace=False,
                              drop_whitespace=False) if len(name) > width else [name]
        fig.suptitle("\n".join(lines), fontweight="bold", **_PLAIN)


def _new_figure(target, size):
    if target is None:
        import matplotlib.pyplot as plt  # only a figure to be shown is pyplot's

        fig = plt.figure(figsize=size, dpi=_DPI, layout="constrained")
    else:
        fig = matplotlib.figure.Figure(figsize=size, dpi=_DPI, layout="constrained")
    # Room between rows, so that a panel's title keeps clear of the tick
    # labels above it.
    fig.get_layout_engine().set(h_pad=10 / 72)
    return fig


def _write(fig, target):
    """Renders the whole picture in memory, then writes its bytes as the tool
    writes its files: the file is complete or the earlier one is kept."""
    if target is None:
        return
    path, fmt = target
    content = io.BytesIO()
    with matplotlib.rc_context({"svg.hashsalt": "svmh"}):  # the SVG's ids not random either
        fig.savefig(content, format=fmt, dpi=_DPI, metadata=_METADATA[fmt])
    _svmh.write_file(path, content.getvalue())


def plot_comparison(comparison, file=None, step=1):
    """The cumulative log-score difference of each model against the first,
    origin by origin (their dates where the first roll's series has them),
    over the origins both scored; under it a histogram of each model's PIT
    values (10 bins of [0, 1], the uniform law's level 1 drawn), for the
    forecasts `step` days ahead. The legend's sums and standard errors and
    the histograms' Kolmogorov-Smirnov p-values are the comparison's (the
    library's). Returns the Figure (see Comparison.plot)."""
    target = _target(file)
    steps = sorted(set.intersection(*(set(int(s) for s in frame["step"])
                                      for frame in comparison.rolls)))
    if isinstance(step, (bool, np.bool_)) or not isinstance(step, (int, np.integer)) or \
            int(step) not in steps:
        raise _draws.InputError("svmh:badArgument",
                                f"step is {step!r}, but the days ahead that every table has "
                                f"are {', '.join(map(str, steps)) or 'none'}")
    step = int(step)
    names = [_shown_text(n) for n in comparison.names]
    first = comparison.rolls[0]
    x_of, kind = _origin_axis(first, comparison._dates[0])
    per_row = min(len(names), 4)
    pit_rows = -(-len(names) // per_row)
    with matplotlib.rc_context({"text.usetex": False}):
        fig = _new_figure(target, (10, 4.2 + 3.2 * pit_rows))
        grid = fig.add_gridspec(1 + pit_rows, per_row, height_ratios=[4.2] + [3.2] * pit_rows)
        ax = fig.add_subplot(grid[0, :])
        ax.axhline(0, color="#7f7f7f", linewidth=0.8)
        colours = _chain_colours(max(len(names) - 1, 1))
        table = comparison.table
        for m in range(1, len(names)):
            origins, cumulative = _cumulative_difference(first, comparison.rolls[m], step)
            row = table[(table["model"] == comparison.names[m]) & (table["step"] == step)]
            total, se = float(row["log_score_diff"].iloc[0]), float(row["diff_se"].iloc[0])
            ax.plot(_shown_x(x_of(origins), kind), cumulative, color=colours[m - 1],
                    linewidth=1.2, marker="." if origins.size <= 80 else None, markersize=4,
                    label=f"{names[m]} less {names[0]}: {total:.3g} (se {se:.3g})")
        ax.margins(x=0.01, y=0.05)
        ahead = f"{step} day{'s' if step != 1 else ''} ahead"
        ax.set_title(f"cumulative log-score difference against {names[0]}, {ahead}",
                     **_PLAIN)
        ax.set_ylabel("sum of log-score differences\n(> 0 favours the model)", **_PLAIN)
        _label_time_axis(ax, kind, True)
        ax.set_xlabel("origin" if kind == "t" else "origin's date", **_PLAIN)
        _legend_above_the_lines(ax, min(len(names) - 1, 3))
        pit = comparison.pit
        for m, frame in enumerate(comparison.rolls):
            hax = fig.add_subplot(grid[1 + m // per_row, m % per_row])
            values = frame.loc[frame["step"] == step, "pit"].to_numpy(dtype=np.float64)
            hax.hist(values[~np.isnan(values)], bins=10, range=(0, 1), density=True,
                     color="#7f7f7f", edgecolor="white", linewidth=0.5)
            hax.axhline(1, color=_MEDIAN, linewidth=1.0, linestyle="--", label="uniform")
            test = pit[(pit["model"] == comparison.names[m]) & (pit["step"] == step)]
            p = float(test["p_value"].iloc[0])
            hax.set_title(f"PIT of {names[m]}\nKS p-value {p:.2g}",
                          **_PLAIN)
            hax.set_xlim(0, 1)
            hax.set_xlabel("PIT", **_PLAIN)
            if m % per_row == 0:
                hax.set_ylabel("density (dashed: uniform)", **_PLAIN)
        _name_figure(fig, _shown_text(comparison.series_name))
    _write(fig, target)
    return fig


def _origin_axis(frame, dates):
    """(places of origins, kind): the origins' dates from the series' dates
    (datetimes or decimal years), else the origins' numbers."""
    if dates is None:
        return (lambda origins: np.asarray(origins, dtype=np.float64)), "t"
    x, kind = _time_axis(dates, np.asarray(dates).size)
    if kind == "t":
        return (lambda origins: np.asarray(origins, dtype=np.float64)), "t"
    return (lambda origins: x[np.asarray(origins, dtype=np.int64) - 1]), kind


def _cumulative_difference(a, b, step):
    """(origins, cumulative sum of b's log score less a's) over the origins
    where both scored day `step`, in the origins' order: the library's."""
    origins, sums = _svmh.cumulative_difference(
        a["origin"].to_numpy(np.float64), a["step"].to_numpy(np.float64),
        a["log_score"].to_numpy(np.float64), b["origin"].to_numpy(np.float64),
        b["step"].to_numpy(np.float64), b["log_score"].to_numpy(np.float64), int(step))
    return np.asarray(origins, dtype=np.int64), np.asarray(sums, dtype=np.float64)
