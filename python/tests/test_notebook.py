"""svmh in a notebook: a fit, a roll and a comparison shown as HTML with every
user's text escaped and no warning raised by showing them; repr stays plain
text; the summary prints only when asked and still warns; the plot methods'
options in their own signatures; the public API's type hints resolve and the
package ships py.typed; the errors show as svmh's own."""

import inspect
import os
import pickle
import re
import traceback
import typing
import warnings

import numpy as np
import numpy.typing
import pandas as pd
import pytest

import svmh
from svmh import _fit, _plot, _roll

T = 50
DAYS = pd.bdate_range("2024-01-01", periods=T)
QUICK = dict(iter=300, burn=50, thin=5, progress=False)
HOSTILE = "<b>DAX</b> & \"co\""


def returns():
    rng = np.random.default_rng(5)
    return 0.6 * rng.standard_normal(T) * np.exp(0.6 * np.sin(np.arange(T) / 7))


@pytest.fixture(scope="module")
def dated_fit():
    return svmh.fit(pd.Series(returns(), index=DAYS, name=HOSTILE), chains=2, **QUICK)


@pytest.fixture(scope="module")
def rolls():
    series = pd.Series(returns(), index=DAYS, name=HOSTILE)
    options = dict(roll_from=40, step=3, horizon=2, quiet=True, iter=300, burn=50, thin=5)
    return svmh.roll(series, **options), svmh.roll(series, tails="t", **options)


def shown_once(html_text, raw):
    """Whether the user's text is in the HTML only escaped."""
    return raw not in html_text and "&lt;b&gt;DAX&lt;/b&gt; &amp; &quot;co&quot;" in html_text


def no_warning(show):
    with warnings.catch_warnings(record=True) as said:
        warnings.simplefilter("always")
        out = show()
    assert said == [], [str(w.message) for w in said]
    return out


def test_a_fit_shows_its_model_data_draws_and_summary(dated_fit):
    page = no_warning(dated_fit._repr_html_)
    assert shown_once(page, HOSTILE)
    assert "model on y = log squared returns, chi-square k = 1" in page
    assert f"T = {T} returns, 2024-01-01 to 2024-03-08" in page
    assert "2 chains x 50 draws, kernel single (iter 300, burn 50, thin 5, seed 1)" in page
    # The summary's rows and numbers, pandas' HTML of the fit's own table.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        table = dated_fit.summary()
    assert table.to_html(float_format=lambda v: f"{v:.4g}", border=0) in page
    assert f"<th>vol({T})</th>" in page and "<th>sigma</th>" in page
    assert repr(dated_fit).startswith("<svmh.Fit '<b>DAX</b>") and "<table" not in repr(dated_fit)


def test_a_model_on_the_returns_is_said_in_words():
    t = np.arange(T)
    regressors = pd.DataFrame({"date": DAYS, "wave <i>": np.sin(0.3 * t)})
    record = svmh.fit(pd.Series(returns(), index=DAYS), tails="t", leverage=True, mean="ar1",
                      regressors=regressors, **QUICK)
    page = no_warning(record._repr_html_)
    assert "returns: t tails, leverage, mean ar1, 1 regressor" in page
    assert "<em>unnamed</em>" in page
    assert ("x_t' beta: beta_0 constant, beta_1 previous return, beta_2 wave &lt;i&gt;"
            in page) and "wave <i>" not in page
    for name in record.parameter_names:
        assert f"<th>{name}</th>" in page, name


def test_a_roll_shows_its_origins_and_the_librarys_scores(rolls):
    normal, t = rolls
    page = no_warning(t._repr_html_)
    assert shown_once(page, HOSTILE) and "t tails" in page
    assert ("4: days 40 to 49, 2024-02-23 to 2024-03-07, step 3, expanding window, horizon 2"
            in page)
    assert "1 chain x 50 draws, kernel block" in page
    scores = t.scores()
    assert list(scores.columns) == ["step", "scored", "log_score_sum", "crps_mean", "coverage"]
    assert list(scores["step"]) == [1, 2] and list(scores["scored"]) == [4, 3]
    assert scores.to_html(index=False, float_format=lambda v: f"{v:.4g}", border=0) in page
    # A roll's own scores are those its comparison sums up for it.
    comparison = svmh.compare({"normal": normal, "t": t})
    for name, roll in (("normal", normal), ("t", t)):
        rows = comparison.table[comparison.table["model"] == name].reset_index(drop=True)
        pd.testing.assert_frame_equal(rows[list(scores.columns)].astype(scores.dtypes),
                                      roll.scores(), check_exact=True)
    assert "<table" not in repr(t)


def test_a_comparison_shows_its_tables_with_the_names_escaped(tmp_path, rolls):
    normal, t = rolls
    comparison = svmh.compare({HOSTILE: normal, "t": t})
    page = no_warning(comparison._repr_html_)
    assert shown_once(page, HOSTILE)
    assert page.count("<table") == 3  # what it is, the table, the PIT's tests
    assert "Kolmogorov-Smirnov" in page
    # Tables read from files are named by their files' names, escaped too.
    files = [tmp_path / "<b>normal.csv", tmp_path / "t&u.csv"]
    normal.to_csv(files[0])
    t.to_csv(files[1])
    page = svmh.compare(files)._repr_html_()
    assert "&lt;b&gt;normal.csv" in page and "t&amp;u.csv" in page
    assert "<b>normal" not in page


@pytest.mark.parametrize("options, printed", [({}, False), ({"print": True}, True),
                                              ({"quiet": True}, False), ({"quiet": False}, True)])
def test_the_summary_prints_only_when_asked_and_warns_either_way(capsys, options, printed):
    p = np.c_[0.9 + 0.01 * np.sin(np.arange(12.0)), np.cos(np.arange(12.0)), np.full(12, 0.2)]
    with pytest.warns(svmh.LowESSWarning):
        table = svmh.summary(p, **options)
    out = capsys.readouterr().out
    assert out.startswith("quantity") if printed else out == ""
    assert list(table.index) == ["phi", "mu", "sigma"]


@pytest.mark.parametrize("method, function", [(_fit.Fit.plot, _plot.plot),
                                              (_fit.Fit.plot_residuals, _plot.plot_residuals),
                                              (_roll.Comparison.plot, _plot.plot_comparison)])
def test_the_plot_methods_show_the_options_and_defaults_of_what_they_draw(method, function):
    ours = inspect.signature(method).parameters
    theirs = inspect.signature(function).parameters
    options = [n for n in theirs if n not in ("fit", "comparison", "file")]
    assert list(ours) == ["self", "file", *options]
    assert ours["file"].default is None
    for name in options:
        assert ours[name].kind is inspect.Parameter.KEYWORD_ONLY, name
        assert ours[name].default == theirs[name].default, name
        assert re.search(rf"^\s*{name}\s", inspect.getdoc(method), re.M), name


def public_callables():
    for name in svmh.__all__:
        thing = getattr(svmh, name)
        if inspect.isfunction(thing):
            yield name, thing
        elif inspect.isclass(thing) and thing.__module__.startswith("svmh") and \
                not issubclass(thing, BaseException):
            for member, value in vars(thing).items():
                if isinstance(value, property):
                    yield f"{name}.{member}", value.fget
                elif inspect.isfunction(value) and (not member.startswith("_") or
                                                    member == "_repr_html_"):
                    yield f"{name}.{member}", value


def test_the_public_api_is_typed_and_its_hints_resolve():
    import matplotlib.figure
    import xarray

    names = {"pd": pd, "xr": xarray, "matplotlib": matplotlib, "ArrayLike": numpy.typing.ArrayLike,
             "Fit": svmh.Fit, "Roll": svmh.Roll, "Comparison": svmh.Comparison, "Origin": object}
    seen = []
    for name, thing in public_callables():
        signature = inspect.signature(thing)
        unhinted = [p for p in signature.parameters if p != "self" and
                    signature.parameters[p].annotation is inspect.Parameter.empty]
        assert not unhinted, (name, unhinted)
        assert signature.return_annotation is not inspect.Signature.empty, name
        typing.get_type_hints(thing, localns=names)  # every name in them is known
        seen.append(name)
    assert {"fit", "summary", "Fit.summary", "Fit.plot", "Roll.scores", "compare",
            "load_fit", "Fit.parameter_names"} <= set(seen)
    assert os.path.isfile(os.path.join(os.path.dirname(svmh.__file__), "py.typed"))


def test_errors_show_and_travel_as_svmhs_own():
    with pytest.raises(svmh.InputError) as refused:  # raised by the library
        svmh.fit(returns(), thin=0, progress=False)
    with pytest.raises(svmh.InputError) as checked:  # raised by the Python layer
        svmh.summary(np.zeros((4, 5)))
    for error in (refused.value, checked.value):
        assert type(error).__module__ == "svmh" and isinstance(error, ValueError)
        assert repr(error) == f"svmh.InputError({error.identifier!r}, {str(error)!r})"
        assert traceback.format_exception_only(type(error), error)[-1].startswith(
            "svmh.InputError: ")
        back = pickle.loads(pickle.dumps(error))
        assert type(back) is svmh.InputError and (back.identifier, str(back)) == \
            (error.identifier, str(error))
    assert repr(refused.value) == "svmh.InputError('svmh:badThin', 'thin is 0, but must be >= 1')"
    run = svmh.RunError("svmh:runFailed", "it failed")
    assert repr(run) == "svmh.RunError('svmh:runFailed', 'it failed')"
    assert isinstance(pickle.loads(pickle.dumps(run)), RuntimeError)
