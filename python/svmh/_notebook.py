"""What a notebook shows of a fit, a roll and a comparison: a compact HTML
of the model in words, the data's name and span, the chains and draws, and
the summary, the roll's scores or the comparison's tables (pandas' to_html).

Every text a user gave (the series' name, the models' names, the columns'
names) is shown as plain text: control characters written out as every
front end writes them, then HTML-escaped, so that none becomes markup.
"""

from __future__ import annotations

import html
import warnings
from typing import TYPE_CHECKING, Sequence

import numpy as np

from . import _returns, _svmh, _tables

if TYPE_CHECKING:
    import pandas as pd

    from ._fit import Fit
    from ._roll import Comparison, Roll


def text(value: object) -> str:
    """A user's text as HTML shows it as typed."""
    return html.escape(_svmh.printable_text(str(value)))


def _plural(n: int, word: str) -> str:
    return f"{n} {word}{'' if n == 1 else 's'}"


def _block(title: str, rows: Sequence[tuple[str, str]], tables: Sequence[str]) -> str:
    """A heading, a two-column table of what the object is, and its tables;
    the rows' values already HTML."""
    facts = "".join(f"<tr><th style='text-align:left'>{k}</th><td style='text-align:left'>{v}"
                    "</td></tr>" for k, v in rows)
    return (f"<div class='svmh'><p><strong>{title}</strong></p><table>{facts}</table>"
            + "".join(tables) + "</div>")


def _frame_html(frame: pd.DataFrame, **options: object) -> str:
    """pandas' HTML of a table, its texts escaped, its numbers to 4 digits."""
    return frame.to_html(escape=True, float_format=lambda v: f"{v:.4g}", na_rep="NaN",
                         border=0, **options)


def _data_words(name: str, T: int, input: str, dates: object) -> str:
    """The series' name, length and span: "DAX, T = 1859 returns (of prices),
    1991-07-01 to 1998-08-24"."""
    what = {"returns": "returns", "prices": "returns (of prices)", "y": "values of y"}
    span = _tables.span_text(dates)
    return (f"{text(name) if name else '<em>unnamed</em>'}, T = {T} "
            f"{what.get(input, text(input))}, {text(span) if span else 'no dates'}")


def fit_model_words(fit: Fit) -> str:
    """The fit's model: "model on y = log squared returns, chi-square k = 1"
    (y as given for input "y"), or that of the returns with its regressors."""
    if fit.model is None:
        y = "as given" if fit.input == "y" else "= log squared returns"
        return f"model on y {y}, chi-square k = {float(fit.settings[0]):g}"
    q = 0 if fit.regressors is None else int(np.shape(fit.regressors)[1])
    words = "returns: " + _returns.words(fit.model)
    return words + (f", {_plural(q, 'regressor')}" if q else "")


def fit_html(fit: Fit) -> str:
    chains = len(fit.seeds)
    draws = int(np.shape(fit.param_draws)[0]) // chains if chains else 0
    terms = _returns.beta_terms(fit)
    rows = [("model", fit_model_words(fit)),
            ("data", _data_words(fit.name, int(np.shape(fit.y)[0]), fit.input, fit.dates)),
            *([("mean", "x_t' beta: " + ", ".join(map(text, terms)))] if terms else []),
            ("draws", f"{_plural(chains, 'chain')} x {_plural(draws, 'draw')}, kernel "
                      f"{text(fit.kernel)} (iter {fit.n_iter}, burn {fit.n_burn}, thin "
                      f"{fit.n_thin}, seed {fit.seeds[0] if fit.seeds else ''})")]
    tables = []
    try:
        _tables.pandas_for("Fit._repr_html_")
    except ImportError:
        pass
    else:
        with warnings.catch_warnings():  # shown by fit.summary(), not each time it is shown
            warnings.simplefilter("ignore")
            tables.append(_frame_html(fit.summary()))
    return _block("svmh.Fit", rows, tables)


def roll_html(roll: Roll) -> str:
    origins = roll.origins
    if origins:
        first, last = origins[0], origins[-1]
        if roll.dates is not None:
            shown = _tables.span_text(np.asarray(roll.dates)[[first - 1, last - 1]])
            span = f"days {first} to {last}, {text(shown)}"
        else:
            span = f"days {first} to {last}"
    else:
        span = "none"
    draws = max(0, (roll.n_iter - roll.n_burn) // roll.n_thin) if roll.n_thin else 0
    T = len(roll.dates) if roll.dates is not None else None
    rows = [("model", text(roll.label)),
            ("data", text(roll.name) if roll.name else "<em>unnamed</em>"),
            ("origins", f"{len(origins)}: {span}, step {roll.step}, "
                        f"{'window ' + str(roll.window) if roll.window else 'expanding window'}"
                        f", horizon {roll.horizon}"),
            ("each fit", f"{_plural(roll.chains, 'chain')} x {_plural(draws, 'draw')}, kernel "
                         f"{text(roll.kernel)}")]
    if T is not None:
        rows[1] = ("data", _data_words(roll.name, T, roll.input, roll.dates))
    return _block("svmh.Roll", rows, [_frame_html(roll.scores(), index=False)])


def comparison_html(comparison: Comparison) -> str:
    names = ", ".join(text(n) for n in comparison.names)
    rows = [("models", f"{names} (against {text(comparison.names[0])})")]
    if comparison.series_name:
        rows.append(("data", text(comparison.series_name)))
    return _block("svmh.Comparison", rows,
                  [_frame_html(comparison.table, index=False),
                   "<p>PIT against the uniform law (Kolmogorov-Smirnov)</p>",
                   _frame_html(comparison.pit, index=False)])
