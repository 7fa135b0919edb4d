"""A fit as InferenceData groups, and the netCDF file that holds them.

The layout is ArviZ's published InferenceData schema: one xarray Dataset a
group, every posterior variable with chain and draw as its first dimensions,
each dimension labelled by a coordinate of its name, and the attributes
created_at, inference_library and inference_library_version on every group.
On disk that is a netCDF-4 (HDF5) file with one HDF5 group per InferenceData
group, which arviz.from_netcdf and xarray.open_dataset(path, group=...) read.
ArviZ itself is not packaged for Debian 12; nothing here imports it. One
function a group (posterior_group, posterior_predictive_group, ...), which
inference_data gathers in ArviZ's order.
"""

import os

import numpy as np

from . import _draws, _svmh
from ._draws import InputError, settings_table
from ._fit import to_xarray


def schema_attributes(fit_record):
    """What every group carries: when the draws were made (the fit's created,
    so that two exports of one fit agree) and the svmh that made them."""
    return {"created_at": fit_record.created, "inference_library": "svmh",
            "inference_library_version": fit_record.version}


def run_attributes(fit_record):
    """The run that made the draws: the settings by name, the controls, each
    chain's seed (chain c, numbered from 0, ran with seeds[c]), the kernel,
    the name and the input, and a model on the returns' tails, mean and
    leverage (1 or 0). With y from observed_data they give every chain of the
    model on y again, bit for bit."""
    attrs = {row["name"]: float(fit_record.settings[row["slot"] - 1]) for row in settings_table()}
    attrs.update(n_iter=int(fit_record.n_iter), n_burn=int(fit_record.n_burn),
                 n_thin=int(fit_record.n_thin),
                 seeds=np.asarray(fit_record.seeds, dtype=np.int64), kernel=fit_record.kernel,
                 name=fit_record.name, input=fit_record.input,
                 thin_paths=int(getattr(fit_record, "thin_paths", 1)),
                 paths=getattr(fit_record, "paths", "all"))
    model = getattr(fit_record, "model", None)
    if model is not None:  # a model on the returns: with the returns, the same chains again
        attrs.update(tails=model["tails"], mean=model["mean"], leverage=int(model["leverage"]))
    return attrs


def draw_shape(fit_record):
    """(chains, draws a chain, T) of the fit's stored draws."""
    chains = len(fit_record.seeds)  # a chain a seed, with no draws when burn-in is the run
    return chains, np.shape(fit_record.param_draws)[0] // max(chains, 1), np.shape(fit_record.y)[0]


def time_coordinate(fit_record):
    """The days: the fit's dates (datetime64 or numbers), else 1..T."""
    T = np.shape(fit_record.y)[0]
    return np.arange(1, T + 1) if fit_record.dates is None else np.asarray(fit_record.dates)


def chain_draw_coordinates(fit_record):
    """ArviZ's chain and draw coordinates, both from 0."""
    chains, draws, _ = draw_shape(fit_record)
    return {"chain": np.arange(chains), "draw": np.arange(draws)}


def observed_days(fit_record):
    """The days with an observation: every day of the model on y; for a model
    on the returns those whose return the chains ran on (not NaN)."""
    return np.isfinite(np.asarray(fit_record.y, dtype=np.float64))


def model_inputs(fit_record):
    """(values, k, model) as the extension's log_likelihood and
    posterior_predictive take them: y and no model for the model on y, the
    returns as given and the model's dict for a model on the returns."""
    from ._returns import for_library

    k = next(float(fit_record.settings[row["slot"] - 1]) for row in settings_table()
             if row["name"] == "k")
    model = getattr(fit_record, "model", None)
    if model is None:
        return np.asarray(fit_record.y, dtype=np.float64), k, None
    return (np.asarray(fit_record.returns, dtype=np.float64), k,
            for_library(model, fit_record.regressors))


def per_day_group(fit_record, values, attrs):
    """A group of one variable y over chain, draw and the observed days, from
    the library's n x T matrix `values` (a row a stored draw, chains stacked)."""
    import xarray as xr

    chains, draws, T = draw_shape(fit_record)
    days = observed_days(fit_record)
    cube = np.asarray(values).reshape(chains, draws, T)[:, :, days]
    return xr.Dataset({"y": (("chain", "draw", "time"), cube)},
                      coords={**chain_draw_coordinates(fit_record),
                              "time": time_coordinate(fit_record)[days]},
                      attrs={**schema_attributes(fit_record), **attrs})


def posterior_group(fit_record, volatility=False):
    """phi, mu, sigma and the model's nu, rho, beta_j over chain and draw; h
    (and with volatility=True exp(h/2)) over chain, draw and time; the run's
    attributes."""
    posterior = to_xarray(fit_record, volatility=volatility).drop_vars("y")
    posterior = posterior.assign_coords(chain_draw_coordinates(fit_record))
    posterior.attrs = {**schema_attributes(fit_record), **run_attributes(fit_record)}
    return posterior


def log_likelihood_group(fit_record):
    """y: each observed day's log density given the draw's path and
    parameters (the library's log_likelihood), over the observed days alone."""
    values, k, model = model_inputs(fit_record)
    ll = _svmh.log_likelihood(values, np.asfortranarray(fit_record.param_draws, dtype=np.float64),
                              np.asfortranarray(fit_record.path_draws, dtype=np.float64), k, model)
    return per_day_group(fit_record, ll, {})


def posterior_predictive_group(fit_record, seed=None):
    """y: a replicated series from each draw (the library's
    posterior_predictive), over the observed days, from a stream of its own
    seeded by `seed` (by default predictive_seed of the first chain's seed),
    which the attribute seed records."""
    values, k, model = model_inputs(fit_record)
    if seed is None:
        seed = _svmh.predictive_seed(int(fit_record.seeds[0]))
    seed = _draws._control("seed", seed)
    replicates = _svmh.posterior_predictive(
        values, np.asfortranarray(fit_record.param_draws, dtype=np.float64),
        np.asfortranarray(fit_record.path_draws, dtype=np.float64), k, model, seed)
    return per_day_group(fit_record, replicates, {"seed": np.int64(seed)})


def observed_data_group(fit_record):
    """y, and the returns for a fit from returns or prices, over every day."""
    import xarray as xr

    observed = {"y": (("time",), np.asarray(fit_record.y, dtype=np.float64))}
    if fit_record.returns is not None:
        observed["returns"] = (("time",), np.asarray(fit_record.returns, dtype=np.float64))
    return xr.Dataset(observed, coords={"time": time_coordinate(fit_record)},
                      attrs=schema_attributes(fit_record))


def constant_data_group(fit_record):
    """The regressors of a model on the returns that has them, over time and
    regressor (their names, or x_1, x_2, ...); None without."""
    import xarray as xr

    X = getattr(fit_record, "regressors", None)
    if X is None:
        return None
    X = np.asarray(X, dtype=np.float64)
    names = list(fit_record.model.get("regressor_names") or [])
    if len(names) != X.shape[1]:
        names = [f"x_{j + 1}" for j in range(X.shape[1])]
    return xr.Dataset({"regressors": (("time", "regressor"), X)},
                      coords={"time": time_coordinate(fit_record), "regressor": names},
                      attrs=schema_attributes(fit_record))


def check_text_attributes(attrs):
    """Refuses (InputError) a text attribute that a netCDF file cannot keep
    whole: the library writes C strings, from which a NUL would silently drop."""
    for what, text in attrs.items():
        if not isinstance(text, str):
            continue
        if "\0" in text:
            raise InputError("svmh:badArgument", f"the {what} {text!r} holds a NUL character, "
                             "which a netCDF file cannot keep")
        try:
            text.encode("utf-8")
        except UnicodeEncodeError:
            raise InputError("svmh:badArgument",
                             f"the {what} {text!r} is not text that UTF-8 can write") from None


# What each statistic of sample_stats says, kept as its long_name.
_SAMPLE_STAT_TEXTS = {
    "path_accept_share": "share of the path's points (single kernel) or blocks (block kernel) "
                         "accepted in a sweep",
    "phi_accept": "acceptance of phi's Metropolis-Hastings step given the path",
    "interweave_accept": "acceptance of the joint step of the parameters given the path's "
                         "innovations",
    "phi_sigma_rho_accept": "acceptance of the joint step of phi, sigma and rho given the path",
    "nu_accept": "acceptance of nu's random-walk step",
    "scale_accept_share": "share of the scales' steps accepted",
}


def sample_stats_group(fit_record):
    """The sample_stats group: each statistic of fit.sample_stats over chain
    (0..C-1) and draw (0..D-1), every value the mean over the n_thin
    iterations that end at the stored draw (a share, in [0, 1]). None for a fit that kept none (a record saved before
    svmh kept them)."""
    import xarray as xr

    stats = getattr(fit_record, "sample_stats", None)
    if not stats:
        return None
    return xr.Dataset(
        {what: (("chain", "draw"), np.asarray(v, dtype=np.float64),
                {"long_name": _SAMPLE_STAT_TEXTS.get(what, what),
                 "averaged_over_iterations": int(fit_record.n_thin)})
         for what, v in stats.items()},
        coords=chain_draw_coordinates(fit_record), attrs=schema_attributes(fit_record))


def per_draw_groups_wanted(fit_record, asked, what):
    """Whether to make a group of each draw's days (log_likelihood,
    posterior_predictive): as asked, by default (None) when the fit kept
    every draw's whole path, which they need; asked for without those paths,
    InputError."""
    full = getattr(fit_record, "full_paths", True)
    if asked is None:
        return full
    if asked and not full:
        raise InputError("svmh:badArgument",
                         f"{what} needs every stored draw's whole path, but the fit kept "
                         f"{'h_T alone' if fit_record.paths == 'last' else 'thinned paths'}: "
                         f"leave {what} out")
    return bool(asked)


def inference_data(fit_record, *, volatility, log_likelihood, posterior_predictive, seed):
    """The groups of a fit, in ArviZ's order: posterior, posterior_predictive
    and log_likelihood (each left out when its option is False, and by
    default (None) when the fit kept thinned paths or h_T alone),
    sample_stats when the fit kept them (sample_stats_group), observed_data,
    and constant_data for a model with regressors. Every group's chain and draw are numbered from 0, its time the fit's dates or
    1..T. Raises InputError for a seed that is not a 32-bit integer."""
    groups = {"posterior": posterior_group(fit_record, volatility)}
    posterior_predictive = per_draw_groups_wanted(fit_record, posterior_predictive,
                                                  "posterior_predictive")
    log_likelihood = per_draw_groups_wanted(fit_record, log_likelihood, "log_likelihood")
    if posterior_predictive:
        groups["posterior_predictive"] = posterior_predictive_group(fit_record, seed)
    if log_likelihood:
        groups["log_likelihood"] = log_likelihood_group(fit_record)
    stats = sample_stats_group(fit_record)
    if stats is not None:
        groups["sample_stats"] = stats
    groups["observed_data"] = observed_data_group(fit_record)
    constant = constant_data_group(fit_record)
    if constant is not None:
        groups["constant_data"] = constant
    return groups


# Every variable compressed: zlib at a middling level with the byte shuffle,
# which gathers the draws' sign and exponent bytes, the part that compresses;
# the rest of a draw's bits are noise that no lossless coder shrinks.
COMPRESSION = {"zlib": True, "complevel": 4, "shuffle": True}
PRECISIONS = ("single", "double")
# With precision "single", the decimals kept of a draw's value on a day: the
# values are rounded to 2**-10 (under a thousandth), far below the posterior
# spread of h (tenths) and the Monte Carlo error of any summary of them, so
# that the noise in the low bits, which no lossless compression shrinks, is
# not stored. It keeps the file of a long fit at a fifth of the values' bytes.
SINGLE_DECIMALS = 3


def variable_encoding(ds, precision):
    """Each variable's encoding: compressed (but texts, such as the regressors'
    names, which HDF5 filters not), and a draw's value on each day (chain,
    draw and time its dimensions), when precision is "single", as float32
    rounded to SINGLE_DECIMALS decimals (to 2**-10); everything else as it
    is."""
    encoding = {}
    for name, variable in ds.variables.items():
        if variable.ndim == 0 or variable.dtype.kind not in "biufM":
            continue
        encoding[name] = dict(COMPRESSION)
        if precision == "single" and {"chain", "draw", "time"} <= set(variable.dims):
            encoding[name]["dtype"] = "float32"
            encoding[name]["least_significant_digit"] = SINGLE_DECIMALS
    return encoding


def netcdf_bytes(groups, attrs, precision="double"):
    """The netCDF-4 file of the groups, made in memory: the root with `attrs`,
    then one group after another, encoded by variable_encoding. The name
    given to the library is ours, so no text of the caller's is ever parsed
    as a URL or an option by it."""
    import netCDF4
    import xarray as xr

    layers = [(None, xr.Dataset(attrs=attrs)), *groups.items()]  # None: the root
    for _, ds in layers:
        check_text_attributes(ds.attrs)
    size = sum(ds.nbytes for _, ds in layers) + (1 << 16)  # room enough to grow seldom
    root = netCDF4.Dataset("svmh.nc", mode="w", format="NETCDF4", memory=size)
    try:
        for name, ds in layers:
            ds.dump_to_store(xr.backends.NetCDF4DataStore(root, group=name),
                             encoding=variable_encoding(ds, precision))
    except BaseException:
        root.close()
        raise
    image = root.close()
    content = image.tobytes()
    image.release()
    return content


def to_netcdf(fit_record, path, *, precision, **options):
    """Writes the groups of inference_data (its options: volatility,
    log_likelihood, posterior_predictive, seed; Fit.to_netcdf sets their
    defaults) to the file `path`, every variable compressed and, with
    precision "single", the draws' values on each day (h,
    volatility, log_likelihood and posterior_predictive's y) as float32
    rounded to 2**-10 (variable_encoding); "double" keeps them exactly.
    Written as svmh writes every file: complete or not at all, through a
    temporary beside it renamed onto the name (an earlier file of that name
    kept whole if anything fails; a symlink's target replaced, its mode
    kept). The file is made in memory first, so about twice its size is held
    while it is written. Raises OSError naming the file when it cannot be
    written, InputError for a text attribute that the file cannot keep (a
    name holding a NUL), a bad seed or precision."""
    if not isinstance(precision, str) or precision not in PRECISIONS:
        raise InputError("svmh:badArgument",
                         f"precision is {precision!r}, but must be 'single' or 'double'")
    groups = inference_data(fit_record, **options)
    content = netcdf_bytes(groups, schema_attributes(fit_record), precision)
    _svmh.write_file(os.fspath(path), content)
