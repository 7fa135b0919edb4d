"""A fit's progress as svmh.fit shows it: handed to the caller's callable, as
a tqdm bar where tqdm is installed, else as the library's line on standard
error. Every report comes on the thread that called svmh.fit."""

import sys

import numpy as np

from . import _svmh
from ._errors import InputError


def redraws(err):
    """Whether a stream redraws a line after a carriage return: a terminal,
    or a notebook's stream."""
    return (hasattr(err, "isatty") and err.isatty()) or type(err).__name__ == "OutStream"


class TextLine:
    """The library's line on standard error, "svmh: iterations done
    1200/4000, about 23 s left": redrawn on one line where the stream
    redraws, elsewhere the first report's line and one at each quarter of
    the run."""

    def __init__(self, text=_svmh.fit_progress_text):
        self._text = text
        self._err = sys.stderr
        self._console = _svmh.ProgressConsole(redraws(self._err))

    def __call__(self, done, total, seconds):
        self._write(_svmh.progress_output(self._console, "svmh: " + self._text(done, total, seconds),
                                          done, total))

    def close(self):
        """Ends a redrawn line that a run stopped early left open."""
        self._write(_svmh.progress_end(self._console))

    def _write(self, output):
        if output:
            self._err.write(output)
            self._err.flush()


class Bar:
    """A tqdm bar of the iterations, made at the first report (when the total
    is known) and moved to each count."""

    def __init__(self, tqdm):
        self._tqdm = tqdm
        self.bar = None

    def __call__(self, done, total, seconds):
        if self.bar is None:
            self.bar = self._tqdm(total=total, desc="svmh", unit="it")
        self.bar.update(done - self.bar.n)

    def close(self):
        if self.bar is not None:
            self.bar.close()


class _Callable:
    """The caller's own callable, with nothing to close."""

    def __init__(self, f):
        self._f = f

    def __call__(self, done, total, seconds):
        self._f(done, total, seconds)

    def close(self):
        pass


def shown(progress):
    """What a fit reports to for `progress`: None for False (or None); the
    caller's callable of (done, total, seconds); for True a tqdm bar
    (tqdm.auto: a widget in a notebook) where tqdm imports and standard
    error redraws a line, else TextLine (a log or a pipe gets its few lines,
    not a bar's carriage returns). Each has close(), to be called once the
    fit has ended however it ended. Raises InputError svmh:badArgument for
    anything else."""
    if progress is None or (isinstance(progress, (bool, np.bool_)) and not progress):
        return None
    if isinstance(progress, (bool, np.bool_)):
        if not redraws(sys.stderr):
            return TextLine()
        try:
            from tqdm.auto import tqdm
        except ImportError:
            return TextLine()
        return Bar(tqdm)
    if callable(progress):
        return _Callable(progress)
    raise InputError("svmh:badArgument",
                     f"progress is {progress!r}, but must be True, False or a callable of done, "
                     "total and seconds")
