"""The package's exceptions and warnings, each with the identifier the library
gives it (svmh.error_table() lists them all): the extension raises InputError
and RunError itself, with the library's identifier and message."""

from __future__ import annotations


class _Identified(Exception):
    """An error with the library's identifier: shown as svmh.<its class> with
    both (as a notebook shows an error's repr), and pickled with both, so
    that it crosses to another process whole."""

    def __init__(self, identifier: str, message: str) -> None:
        super().__init__(message)
        self.identifier = identifier

    def __repr__(self) -> str:
        return f"svmh.{type(self).__name__}({self.identifier!r}, {str(self)!r})"

    def __reduce__(self):
        return type(self), (self.identifier, str(self))


class InputError(_Identified, ValueError):
    """An input the sampler refuses. `identifier` is the library's, e.g. 'svmh:badThin'."""

    __module__ = "svmh"


class RunError(_Identified, RuntimeError):
    """A run that failed: svmh:indexError, svmh:phiProposalsExhausted, svmh:runFailed, ..."""

    __module__ = "svmh"


class NonFiniteDrawsWarning(RuntimeWarning):
    """The chain's state became infinite or NaN (settings in range but degenerate)."""

    __module__ = "svmh"
    identifier = "svmh:nonFiniteDraws"


class LowESSWarning(UserWarning):
    """An effective sample size below 100, or one that cannot be judged."""

    __module__ = "svmh"
    identifier = "svmh:lowESS"


class HighRhatWarning(UserWarning):
    """An R-hat above 1.01 (or none to judge): the chains have not found the same law yet."""

    __module__ = "svmh"
    identifier = "svmh:highRhat"


class FrozenPointsWarning(UserWarning):
    """Points of the path that kept one value in every stored draw of a chain."""

    __module__ = "svmh"
    identifier = "svmh:frozenPoints"
