"""The fit record: a whole run that remembers itself, and its xarray form."""

import dataclasses
import datetime
import json
from concurrent.futures import ThreadPoolExecutor

import numpy as np

from . import _draws
from ._svmh import version as _version


@dataclasses.dataclass
class Fit:
    """A fitted series: the draws of every chain and all that made them.

    param_draws (chains stacked, n x 3), path_draws (n x T) and chain (each
    row's chain, from 1); y, returns (None for input "y"), dates, settings,
    n_iter, n_burn, n_thin, seeds, kernel, name, input, version, created.
    sample(fit.y, fit.settings, fit.n_iter, fit.n_burn, fit.n_thin,
    fit.seeds[i]) gives chain i + 1 again, bit for bit.
    """

    param_draws: np.ndarray
    path_draws: np.ndarray
    chain: np.ndarray
    y: np.ndarray
    returns: object
    dates: object
    settings: np.ndarray
    n_iter: int
    n_burn: int
    n_thin: int
    seeds: list
    kernel: str
    name: str
    input: str
    version: str
    created: str

    def summary(self, **options):
        return _draws.summary(self, **options)

    def predict(self, horizon, **options):
        return _draws.predict(self, horizon, **options)

    def vol_table(self, annualize=1):
        """The volatility exp(h_t/2) times sqrt(annualize) at each t: a dict of
        time (the dates, or 1..T), q05, median and q95, as svmh --vol-out."""
        vol = np.sort(np.exp(self.path_draws / 2) * np.sqrt(annualize), axis=0)
        time = np.arange(1, vol.shape[1] + 1) if self.dates is None else np.asarray(self.dates)
        return {"time": time, "q05": _draws._quantile(vol, 0.05),
                "median": _draws._quantile(vol, 0.5), "q95": _draws._quantile(vol, 0.95)}

    def residuals(self):
        """d_t / exp(m_t / 2), d the demeaned returns and m_t the posterior median
        of h_t: standard normal under the model with k = 1."""
        if self.returns is None:
            raise _draws.InputError("svmh:badArgument",
                                    "the fit was made from y, not from returns, so it has no residuals")
        d = np.asarray(self.returns) - np.mean(self.returns)
        return d / np.exp(np.median(self.path_draws, axis=0) / 2)

    def to_xarray(self):
        return to_xarray(self)

    def save(self, path):
        """Writes the record to a .npz file that load_fit reads back whole."""
        meta = {f.name: getattr(self, f.name) for f in dataclasses.fields(self)
                if not isinstance(getattr(self, f.name), np.ndarray) and f.name not in
                ("returns", "dates")}
        arrays = {f.name: getattr(self, f.name) for f in dataclasses.fields(self)
                  if isinstance(getattr(self, f.name), np.ndarray)}
        for name in ("returns", "dates"):
            value = getattr(self, name)
            if value is not None:
                arrays[name] = np.asarray(value)
        np.savez(path, meta=np.array(json.dumps(meta)), **arrays)


def load_fit(path):
    """The record that Fit.save wrote."""
    with np.load(path, allow_pickle=False) as data:
        meta = json.loads(str(data["meta"]))
        values = {name: data[name] for name in data.files if name != "meta"}
    values.setdefault("returns", None)
    values.setdefault("dates", None)
    return Fit(**values, **meta)


def fit(data, *, input="returns", scale=100, iter=22000, burn=2000, thin=20, seed=1, chains=1,
        kernel="single", progress=True, dates=None, name="", threads=None, **setting_names):
    """Fits the model to a series with defaults for everything; returns a Fit.

    input     "returns" (daily returns, in percent for the default priors),
              "prices" (returns scale * diff(log(p)), as svmh --prices) or "y"
    iter, burn, thin   22000, 2000, 20: 1000 stored draws a chain
    seed      chain i runs with seed + i - 1
    chains    several chains run in threads, side by side (`threads` at a time)
    kernel    "single" or "block"
    progress  chain 1's ruler on standard error
    dates     one date a value of the input (numbers or numpy datetimes)
    Any other name is a setting for settings(y, ...), so mu_init starts from
    the data's level unless given.
    """
    x = np.asarray(data, dtype=np.float64).ravel()
    if dates is not None:
        dates = np.asarray(dates).ravel()
        if dates.size != x.size:
            raise _draws.InputError("svmh:badArgument",
                                    f"dates has {dates.size} values, but the input has {x.size}")
    returns = None
    if input == "prices":
        if x.size < 2 or not np.all(np.isfinite(x) & (x > 0)):
            raise _draws.InputError("svmh:badSeries", "prices must be two or more positive finite numbers")
        returns = scale * np.diff(np.log(x))
        dates = None if dates is None else dates[1:]
        y = _draws.log_squared(returns)
    elif input == "returns":
        returns = x
        y = _draws.log_squared(returns)
    elif input == "y":
        y = x
    else:
        raise _draws.InputError("svmh:badArgument", "input must be 'returns', 'prices' or 'y'")
    slots = _draws.settings(y, **setting_names)
    seeds = [int(seed) + i for i in range(int(chains))]

    def one(i):
        return _draws.sample(y, slots, iter, burn, thin, seeds[i], kernel=kernel,
                             progress=progress and i == 0)

    with ThreadPoolExecutor(max_workers=threads or len(seeds)) as pool:
        runs = list(pool.map(one, range(len(seeds))))
    n_keep = runs[0][0].shape[0]
    return Fit(
        param_draws=np.vstack([p for p, _ in runs]),
        path_draws=np.vstack([h for _, h in runs]),
        chain=np.repeat(np.arange(1, len(seeds) + 1), n_keep),
        y=y, returns=returns, dates=dates, settings=slots,
        n_iter=int(iter), n_burn=int(burn), n_thin=int(thin), seeds=seeds, kernel=kernel,
        name=name, input=input, version=_version,
        created=datetime.datetime.now().isoformat(timespec="seconds"),
    )


def to_xarray(fit_record):
    """The draws as an xarray.Dataset: phi, mu, sigma (chain, draw) and h and the
    volatility exp(h/2) (chain, draw, time), with the dates as the time
    coordinate when the fit has them, and the settings and seeds as attributes."""
    import xarray as xr

    chains = np.unique(fit_record.chain)
    n = int(np.sum(fit_record.chain == chains[0]))
    T = fit_record.path_draws.shape[1]
    p = fit_record.param_draws.reshape(len(chains), n, 3)
    h = fit_record.path_draws.reshape(len(chains), n, T)
    time = np.arange(1, T + 1) if fit_record.dates is None else np.asarray(fit_record.dates)
    coords = {"chain": chains, "draw": np.arange(n), "time": time}
    return xr.Dataset(
        {
            "phi": (("chain", "draw"), p[:, :, 0]),
            "mu": (("chain", "draw"), p[:, :, 1]),
            "sigma": (("chain", "draw"), p[:, :, 2]),
            "h": (("chain", "draw", "time"), h),
            "volatility": (("chain", "draw", "time"), np.exp(h / 2)),
            "y": (("time",), fit_record.y),
        },
        coords=coords,
        attrs={"settings": list(map(float, fit_record.settings)), "seeds": list(fit_record.seeds),
               "n_iter": fit_record.n_iter, "n_burn": fit_record.n_burn,
               "n_thin": fit_record.n_thin, "kernel": fit_record.kernel,
               "name": fit_record.name, "svmh_version": fit_record.version},
    )
