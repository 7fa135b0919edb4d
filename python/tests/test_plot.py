"""Fit.plot and Fit.plot_residuals: the panels draw the library's tables and the
fit's own draws, one colour a chain; files by their ending, whole or not at all;
dates read as dates; every line inside its axes; a user's text shown as typed."""

import datetime
import html
import os
import statistics
import subprocess
import sys
import textwrap

import matplotlib
import matplotlib.collections
import matplotlib.dates as mdates
import matplotlib.text
import numpy as np
import pytest
from matplotlib.backends.backend_agg import FigureCanvasAgg

import svmh

HERE = os.path.dirname(os.path.abspath(__file__))
PRICES = os.environ.get("SVMH_PRICES",
                        os.path.join(HERE, "..", "..", "data", "eu_stock_indices_1991_1998.csv"))
SHORT = dict(iter=300, burn=100, thin=2, progress=False)
MAGIC = {".png": (b"\x89PNG\r\n\x1a\n", b"IEND\xaeB`\x82"), ".pdf": (b"%PDF-", b"%%EOF\n"),
         ".svg": (b"<?xml", b"</svg>\n")}


@pytest.fixture(scope="module")
def returns():
    prices = np.loadtxt(PRICES, delimiter=",", skiprows=1)[:, 1]
    return 100 * np.diff(np.log(prices))


@pytest.fixture(scope="module")
def year(returns):
    """A year of business days, three chains."""
    days = np.busday_offset(np.datetime64("2023-01-02"), np.arange(260))
    return svmh.fit(returns[-260:], dates=days, name="DAX", chains=3, **SHORT)


def column(table, name, old_name):
    """A column of the volatility table, named as --vol-out's or as before."""
    return np.asarray(table[name] if name in table else table[old_name], dtype=np.float64)


def lines_of(ax):
    return {line.get_gid(): line for line in ax.get_lines() if line.get_gid()}


def drawn(fig):
    """The figure drawn as a file would be, with its renderer."""
    canvas = FigureCanvasAgg(fig)
    canvas.draw()
    return canvas.get_renderer()


@pytest.mark.parametrize("annualize, forecast", [(1, None), (252, 5), (1, "predict")])
def test_the_volatility_panels_draw_the_librarys_tables(year, annualize, forecast):
    given = year.predict(4, seed=7) if forecast == "predict" else forecast
    fig = year.plot(annualize=annualize, forecast=given)
    matplotlib.pyplot.close(fig)
    table = year.vol_table(annualize)
    q = [column(table, f"vol_q{p}", old) for p, old in (("05", "q05"), ("50", "median"),
                                                        ("95", "q95"))]
    volatility = [ax for ax in fig.axes if "vol_q50" in lines_of(ax)]
    assert len(volatility) == (1 if forecast is None else 2)
    whole = lines_of(volatility[0])
    for p, values in zip(("05", "50", "95"), q):
        assert np.array_equal(whole[f"vol_q{p}"].get_ydata(), values)
        assert np.array_equal(whole[f"vol_q{p}"].get_xdata(), year.dates)
    band = [c for c in volatility[0].collections
            if isinstance(c, matplotlib.collections.PolyCollection)]
    edge = band[0].get_paths()[0].vertices[:, 1]
    assert np.isin(q[0], edge).all() and np.isin(q[2], edge).all()
    assert ("sqrt(252)" in volatility[0].get_ylabel()) == (annualize == 252)
    if forecast is None:
        assert not any("forecast" in gid for gid in whole)
        return
    # The fan is the forecast table of the same draws at the plot's annualize,
    # from the last day's band and median on, over the business days after it.
    ahead = year.predict(5, annualize=annualize) if forecast == 5 else \
        year.predict(4, seed=7, annualize=annualize)
    H = ahead["vol_q50"].size
    last = year.dates[-1]
    for panel in volatility:
        lines = lines_of(panel)
        for p, values in zip(("05", "50", "95"), q):
            fan = lines[f"forecast_q{p}"]
            assert np.array_equal(fan.get_ydata(), np.r_[values[-1], ahead[f"vol_q{p}"]])
            assert np.array_equal(fan.get_xdata(), np.r_[last, np.busday_offset(last, np.arange(
                1, H + 1))].astype(year.dates.dtype))
    recent = lines_of(volatility[1])
    assert np.array_equal(recent["vol_q50"].get_ydata(), q[1][-5 * H:])
    assert volatility[1].get_title() == f"last {5 * H} days, {H} ahead"


def test_the_volatility_table_in_either_form_draws_the_same(monkeypatch, year):
    # Fit.vol_table gave a dict of time, q05, median and q95 before its table
    # took --vol-out's column names (vol_q05, vol_q50, vol_q95).
    table = year.vol_table(252)
    columns = [column(table, f"vol_q{p}", old) for p, old in (("05", "q05"), ("50", "median"),
                                                              ("95", "q95"))]
    forms = {"dict": {"time": year.dates, "q05": columns[0], "median": columns[1],
                      "q95": columns[2]},
             "named as --vol-out": {"vol_q05": columns[0], "vol_q50": columns[1],
                                    "vol_q95": columns[2]}}
    for form in forms.values():
        monkeypatch.setattr(svmh.Fit, "vol_table", lambda self, annualize=1, form=form: form)
        fig = year.plot(annualize=252)
        matplotlib.pyplot.close(fig)
        lines = lines_of(fig.axes[-1])
        for p, values in zip(("05", "50", "95"), columns):
            assert np.array_equal(lines[f"vol_q{p}"].get_ydata(), values)


@pytest.mark.parametrize("chains", [1, 3, 12])
def test_one_colour_a_chain_in_every_trace(returns, chains):
    record = svmh.fit(returns[:120], chains=chains, iter=40, burn=0, thin=1, progress=False)
    fig = record.plot(annualize=1)
    matplotlib.pyplot.close(fig)
    traces = [ax for ax in fig.axes if ax.get_title().startswith("trace of ")]
    assert [ax.get_title() for ax in traces] == ["trace of phi", "trace of mu", "trace of sigma"]
    colours = []
    for i, ax in enumerate(traces):
        lines = ax.get_lines()
        assert len(lines) == chains
        for c, line in enumerate(lines, start=1):
            assert np.array_equal(line.get_ydata(), record.param_draws[record.chain == c, i])
            assert np.array_equal(line.get_xdata(), np.arange(1, 41))
        colours.append([matplotlib.colors.to_hex(line.get_color()) for line in lines])
    assert len(set(colours[0])) == chains and colours[1] == colours[0] and colours[2] == colours[0]
    legend = traces[0].get_legend()
    if chains == 1:
        assert legend is None
    else:
        assert [t.get_text() for t in legend.get_texts()] == [f"chain {c}" for c in
                                                              range(1, chains + 1)]
        # Inside its panel and above every draw, so that it hides none of them.
        renderer = drawn(fig)
        box = legend.get_window_extent(renderer)
        panel = traces[0].get_window_extent(renderer)
        assert panel.x0 <= box.x0 and box.x1 <= panel.x1 and box.y1 <= panel.y1
        assert_hides_no_draw(traces[0], legend, record.param_draws[:, 0], renderer)
    densities = [ax for ax in fig.axes if ax.get_title().startswith("posterior density of ")]
    for i, ax in enumerate(densities):  # every draw of every chain, as a density
        heights = np.array([bar.get_height() for bar in ax.patches])
        widths = np.array([bar.get_width() for bar in ax.patches])
        assert np.sum(heights * widths) == pytest.approx(1)
        lowest = min(bar.get_x() for bar in ax.patches)
        assert lowest == pytest.approx(record.param_draws[:, i].min())


def assert_hides_no_draw(ax, legend, draws, renderer):
    """The legend's box over values above every draw, or below every draw."""
    box = legend.get_window_extent(renderer)
    to_data = ax.transData.inverted()
    low = to_data.transform((0, box.y0))[1]
    high = to_data.transform((0, box.y1))[1]
    assert low > draws.max() or high < draws.min(), (low, high, draws.min(), draws.max())


@pytest.fixture(scope="module")
def leverage(returns):
    """A fit with rho, two chains."""
    return svmh.fit(returns[:150], leverage=True, chains=2, iter=60, burn=0, thin=1,
                    progress=False)


@pytest.mark.parametrize("column, lowest, highest", [
    ("phi", 0.97, 0.99995),   # the chains' legend under the draws, not above 1
    ("phi", -0.99995, -0.97),
    ("rho", -0.99999, -0.9),
    ("rho", 0.9, 0.99999),
])
def test_a_parameter_in_minus_one_to_one_keeps_its_axes_there(leverage, column, lowest, highest):
    p = leverage.param_draws.copy()
    i = ["phi", "mu", "sigma", "rho"].index(column)
    p[:, i] = np.linspace(lowest, highest, p.shape[0])[np.random.default_rng(1).permutation(
        p.shape[0])]
    record = svmh.Fit(**{**leverage.__dict__, "param_draws": p})
    fig = record.plot()
    matplotlib.pyplot.close(fig)
    renderer = drawn(fig)
    trace, density = (next(ax for ax in fig.axes if ax.get_title() == f"{what} of {column}")
                      for what in ("trace", "posterior density"))
    for limits in (trace.get_ylim(), density.get_xlim()):
        assert -1 <= limits[0] < limits[1] <= 1, limits
        assert limits[0] <= lowest and highest <= limits[1]
    if column == "phi":
        assert_hides_no_draw(trace, trace.get_legend(), p[:, i], renderer)


def test_a_held_parameter_shows_its_one_value_instead_of_a_density(year):
    p = year.param_draws.copy()
    p[:, 1] = 0.0  # mu held at 0
    fig = svmh.Fit(**{**year.__dict__, "param_draws": p}).plot()
    matplotlib.pyplot.close(fig)
    titles = [ax.get_title() for ax in fig.axes]
    assert "mu: every draw 0" in titles and "posterior density of mu" not in titles
    assert "posterior density of sigma" in titles
    held = fig.axes[titles.index("mu: every draw 0")]
    assert not held.patches and held.get_xlim()[0] < 0 < held.get_xlim()[1]


def test_files_by_their_ending_whole_and_the_same_each_time(tmp_path, year):
    import matplotlib.pyplot as plt

    before = plt.get_fignums()
    for ending in [".png", ".pdf", ".svg", ".PNG"]:
        for what, draw in [("vol", year.plot), ("qq", year.plot_residuals)]:
            path = tmp_path / f"{what}{ending}"
            fig = draw(path, **({"forecast": 5} if what == "vol" else {}))
            assert isinstance(fig, matplotlib.figure.Figure)
            start, end = MAGIC[ending.lower()]
            content = path.read_bytes()
            assert content.startswith(start) and content.endswith(end), path.name
            draw(str(path), **({"forecast": 5} if what == "vol" else {}))
            assert path.read_bytes() == content, f"{path.name} drawn again differs"
    # A figure for a file is none of pyplot's; one without a file is, to be shown.
    assert plt.get_fignums() == before
    shown = year.plot()
    assert plt.fignum_exists(shown.number)
    plt.close(shown)


@pytest.mark.parametrize("name", ["v.jpg", "v.eps", "v", "v.png.txt", "v.pdf "])
def test_an_ending_of_no_format_is_refused_before_anything_is_drawn(tmp_path, year, name):
    earlier = tmp_path / name
    earlier.write_bytes(b"earlier")
    # The ending is judged first: an annualize out of range would be refused next.
    for draw in (year.plot, year.plot_residuals):
        options = {"annualize": 0} if draw == year.plot else {}
        with pytest.raises(svmh.InputError, match=r"must end in \.png, \.pdf or \.svg") as refused:
            draw(earlier, **options)
        assert refused.value.identifier == "svmh:badArgument"
        assert repr(os.path.splitext(name)[1]) in str(refused.value)
    assert [p.name for p in tmp_path.iterdir()] == [name]
    assert earlier.read_bytes() == b"earlier"
    (tmp_path / "folder.png").mkdir()
    with pytest.raises(IsADirectoryError, match="folder.png"):
        year.plot(tmp_path / "folder.png", annualize=0)
    with pytest.raises(FileNotFoundError, match="missing"):
        year.plot(tmp_path / "missing" / "v.png", annualize=0)
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted([name, "folder.png"])


def test_a_write_that_fails_leaves_the_earlier_file_whole(tmp_path, year):
    earlier = tmp_path / "vol.png"
    earlier.write_bytes(b"the earlier picture")
    # Under a file-size limit smaller than the picture, the write fails (EFBIG).
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(f"""
        import resource, numpy as np, svmh
        record = svmh.fit(np.linspace(-2, 2, 200) ** 3, iter=60, burn=0, thin=1, progress=False)
        resource.setrlimit(resource.RLIMIT_FSIZE, (10000, resource.RLIM_INFINITY))
        for draw in (record.plot, record.plot_residuals):
            try:
                draw({str(earlier)!r})
            except OSError as e:
                print("refused:", e)
        """)], capture_output=True, text=True, env=os.environ, timeout=300)
    assert done.returncode == 0, done.stderr
    assert done.stdout.count("refused: cannot write") == 2 and "File too large" in done.stdout
    assert earlier.read_bytes() == b"the earlier picture"
    assert [p.name for p in tmp_path.iterdir()] == ["vol.png"]


HOSTILE = [  # (as typed, as shown)
    ("$\\frac{a}{b}$ `touch X` %s \\n $(touch Y) |touch Z", None),
    ("a\nb\tc\x01d\x7f", "a\\nb\\tc\\x01d\\x7f"),
    ("\\textbf{b} ${x}^2$ \\\\ %d {0} <svg>&amp;", None),
]


@pytest.mark.parametrize("typed, shown", HOSTILE)
def test_texts_a_user_gives_are_shown_as_typed(tmp_path, monkeypatch, year, typed, shown):
    shown = typed if shown is None else shown
    monkeypatch.chdir(tmp_path)
    with matplotlib.rc_context({"svg.fonttype": "none", "text.usetex": True}):
        figures = [year.plot("v.svg", name=typed, units=typed, forecast=3),
                   year.plot_residuals("qq.svg", name=typed)]
    for fig, path in zip(figures, ["v.svg", "qq.svg"]):
        drawn(fig)
        texts = fig.findobj(matplotlib.text.Text)
        assert fig._suptitle.get_text() == shown
        holding = [t for t in texts if shown in t.get_text()]
        assert len(holding) == (2 if path == "v.svg" else 1)  # the title, the unit's axis
        # The tick labels and titles of our own are no TeX either, whatever rcParams say.
        for t in texts:
            assert not t.get_usetex(), t.get_text()
        for t in holding:
            assert not t.get_parse_math()
        # Drawn as text, the SVG holds the very characters: no mathtext glyphs.
        svg = (tmp_path / path).read_text(encoding="utf-8")
        assert html.escape(shown, quote=False) in svg
    assert sorted(p.name for p in tmp_path.iterdir()) == ["qq.svg", "v.svg"]
    with pytest.raises(svmh.InputError, match="name is 3, but must be a text"):
        year.plot(name=3)
    with pytest.raises(svmh.InputError, match="units is b'kg', but must be a text"):
        year.plot(units=b"kg")


def test_a_long_name_is_wrapped_whole_above_the_panels(year):
    name = "Deutscher Aktienindex (DAX), Frankfurter Wertpapierbörse, daily closes, " * 3
    fig = year.plot(name=name, forecast=5)
    matplotlib.pyplot.close(fig)
    renderer = drawn(fig)
    title = fig._suptitle
    assert title.get_text().replace("\n", "") == name
    box = title.get_window_extent(renderer)
    assert box.x0 >= 0 and box.x1 <= fig.bbox.width  # within the page
    for ax in fig.axes:
        assert ax.title.get_window_extent(renderer).y1 < box.y0  # below it, not under it


def business_days(n):
    return np.busday_offset(np.datetime64("2023-01-02"), np.arange(n))


DATES = [  # (what, dates of the 300 points, the first point's place, the axis label)
    ("business days", business_days(300), np.datetime64("2023-01-02"), "date"),
    ("calendar days as datetime.date",
     [datetime.date(1998, 1, 1) + datetime.timedelta(days=i) for i in range(300)],
     np.datetime64("1998-01-01"), "date"),
    ("decimal years", 1992 + np.arange(300) / 150, np.datetime64("1992-01-01T00:00:00"), "date"),
    ("none", None, 1.0, "t"),
]


@pytest.mark.parametrize("what, dates, first, label", DATES, ids=[d[0] for d in DATES])
def test_time_axes_read_as_dates_years_or_times(returns, what, dates, first, label):
    record = svmh.fit(returns[:300], dates=dates, iter=40, burn=0, thin=1, progress=False)
    fig = record.plot(forecast=20)
    matplotlib.pyplot.close(fig)
    renderer = drawn(fig)
    panels = [ax for ax in fig.axes if "vol_q50" in lines_of(ax)]
    for ax in panels:
        assert ax.get_xlabel() == label
        if label == "date":
            assert isinstance(ax.xaxis.get_major_formatter(), mdates.ConciseDateFormatter)
        low, high = ax.get_xlim()
        labels = [t for at, t in zip(ax.get_xticks(), ax.get_xticklabels())
                  if low <= at <= high and t.get_text()]
        texts = [t.get_text() for t in labels]
        assert 3 <= len(texts) <= 8, texts
        assert all(a != b for a, b in zip(texts, texts[1:])), texts  # "Jul 1993 Jul" reads
        boxes = sorted((t.get_window_extent(renderer) for t in labels), key=lambda b: b.x0)
        assert all(a.x1 < b.x0 for a, b in zip(boxes, boxes[1:])), (what, texts)
    assert lines_of(panels[0])["vol_q50"].get_xdata()[0] == first
    low, high = panels[0].get_xlim()
    whole = [t.get_text() for at, t in zip(panels[0].get_xticks(), panels[0].get_xticklabels())
             if low <= at <= high]
    if what == "decimal years":  # two years: their names, not 1992.67
        assert "1993" in whole and not any("." in t for t in whole), whole
    if what == "none":
        assert all(t.lstrip("\u2212-").isdigit() for t in whole), whole
    # The decimal years' points are their dates: 1992.5 is 183 days into 1992 (a leap year).
    if what == "decimal years":
        middle = lines_of(panels[0])["vol_q50"].get_xdata()[75]
        assert middle == np.datetime64("1992-07-02T00:00:00")


def test_every_line_and_band_lies_inside_its_axes_with_room(year):
    fig = year.plot(forecast=20, annualize=252)
    matplotlib.pyplot.close(fig)
    drawn(fig)
    for ax in fig.axes:
        bottom, top = ax.get_ylim()
        room = 0.01 * (top - bottom)
        values = [line.get_ydata() for line in ax.get_lines()]
        values += [c.get_paths()[0].vertices[:, 1] for c in ax.collections if c.get_paths()]
        if not values:
            continue  # the densities' bars stand on zero
        low = min(np.min(v) for v in values)
        high = max(np.max(v) for v in values)
        assert bottom + room < low and high < top - room, ax.get_title()


def test_the_qq_plot_is_of_the_fits_residuals(returns):
    record = svmh.fit(returns[:201], name="DAX", iter=40, burn=0, thin=1, progress=False)
    fig = record.plot_residuals()
    matplotlib.pyplot.close(fig)
    (ax,) = fig.axes
    points, diagonal = ax.get_lines()
    n = 201
    assert np.array_equal(points.get_ydata(), np.sort(record.residuals()))
    x = points.get_xdata()
    assert [statistics.NormalDist().cdf(v) for v in x] == pytest.approx((np.arange(1, n + 1) - 0.5)
                                                                        / n, rel=1e-9)
    assert np.array_equal(diagonal.get_xdata(), x[[0, -1]])
    assert np.array_equal(diagonal.get_ydata(), x[[0, -1]])
    assert fig._suptitle.get_text() == "DAX"
    from_y = svmh.fit(svmh.log_squared(returns[:50]), input="y", iter=20, burn=0, thin=1,
                      progress=False)
    with pytest.raises(svmh.InputError, match="made from y"):
        from_y.plot_residuals()


def test_options_out_of_range_are_refused_naming_them(year):
    cases = [  # (options, identifier, message)
        (dict(annualize=0), "svmh:badArgument", "annualize"),
        (dict(annualize=2e6), "svmh:badArgument", "annualize"),
        (dict(annualize="252"), "svmh:badArgument", "annualize"),
        (dict(forecast=0), "svmh:badArgument", "horizon"),
        (dict(forecast="20"), "svmh:badArgument", "forecast"),
        (dict(forecast={"h": np.zeros((3, 2))}), "svmh:badArgument", "forecast"),
        (dict(forecast={"h": np.zeros((3, 2)), "returns": np.zeros((3, 3))}), "svmh:badArgument",
         "forecast"),
        (dict(forecast={"h": np.full((3, 2), np.nan), "returns": np.zeros((3, 2))}),
         "svmh:badArgument", "forecast"),
    ]
    for options, identifier, message in cases:
        with pytest.raises(svmh.InputError, match=message) as refused:
            year.plot(**options)
        assert refused.value.identifier == identifier, options
    with pytest.raises(TypeError):
        year.plot(colour="red")
    broken = svmh.Fit(**{**year.__dict__, "path_draws": year.path_draws.copy()})
    broken.path_draws[3, 7] = np.inf
    with pytest.raises(svmh.InputError, match="NaN or Inf") as refused:
        broken.plot()
    assert refused.value.identifier == "svmh:nonFiniteDraws"
    one = svmh.Fit(**{**year.__dict__, "param_draws": year.param_draws[:1],
                      "path_draws": year.path_draws[:1], "chain": year.chain[:1]})
    with pytest.raises(svmh.InputError, match="n_keep >= 2"):
        one.plot()
