"""A fit as InferenceData groups, and the netCDF file that holds them.

The layout is ArviZ's published InferenceData schema: one xarray Dataset a
group, every posterior variable with chain and draw as its first dimensions,
each dimension labelled by a coordinate of its name, and the attributes
created_at, inference_library and inference_library_version on every group.
On disk that is a netCDF-4 (HDF5) file with one HDF5 group per InferenceData
group, which arviz.from_netcdf and xarray.open_dataset(path, group=...) read.
ArviZ itself is not packaged for Debian 12; nothing here imports it.
"""

import os

import numpy as np

from . import _svmh
from ._draws import InputError, settings_table
from ._fit import to_xarray


def schema_attributes(fit_record):
    """What every group carries: when the draws were made (the fit's created,
    so that two exports of one fit agree) and the svmh that made them."""
    return {"created_at": fit_record.created, "inference_library": "svmh",
            "inference_library_version": fit_record.version}


def run_attributes(fit_record):
    """The run that made the draws: the settings by name, the controls, each
    chain's seed (chain c ran with seeds[c - 1]), the kernel, the name and the
    input, and a model on the returns' tails, mean and leverage (1 or 0). With
    y from observed_data they give every chain of the model on y again, bit
    for bit."""
    attrs = {row["name"]: float(fit_record.settings[row["slot"] - 1]) for row in settings_table()}
    attrs.update(n_iter=int(fit_record.n_iter), n_burn=int(fit_record.n_burn),
                 n_thin=int(fit_record.n_thin),
                 seeds=np.asarray(fit_record.seeds, dtype=np.int64), kernel=fit_record.kernel,
                 name=fit_record.name, input=fit_record.input)
    model = getattr(fit_record, "model", None)
    if model is not None:  # a model on the returns: with the returns, the same chains again
        attrs.update(tails=model["tails"], mean=model["mean"], leverage=int(model["leverage"]))
    return attrs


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
    iterations that end at the stored draw (a share, in [0, 1]), zlib
    compressed on disk. None for a fit that kept none (a record saved before
    svmh kept them)."""
    import xarray as xr

    stats = getattr(fit_record, "sample_stats", None)
    if not stats:
        return None
    shape = np.shape(next(iter(stats.values())))
    group = xr.Dataset(
        {what: (("chain", "draw"), np.asarray(v, dtype=np.float64),
                {"long_name": _SAMPLE_STAT_TEXTS.get(what, what),
                 "averaged_over_iterations": int(fit_record.n_thin)})
         for what, v in stats.items()},
        coords={"chain": np.arange(shape[0]), "draw": np.arange(shape[1])},
        attrs=schema_attributes(fit_record))
    for variable in group.data_vars.values():
        variable.encoding.update(zlib=True, complevel=4)
    return group


def inference_data(fit_record):
    """The groups of a fit, in the order they are written: posterior (phi, mu,
    sigma over chain and draw; h and volatility over chain, draw and time) and
    observed_data (y, and the returns for a fit from returns or prices, over
    time). The coordinates are those of to_xarray: chain numbered from 1 as
    fit.chain and the seeds count chains, draw from 0, time the fit's dates
    (datetime64 or numbers) or 1..T. Then sample_stats (sample_stats_group)
    when the fit kept them."""
    import xarray as xr

    posterior = to_xarray(fit_record).drop_vars("y")
    posterior.attrs = {**schema_attributes(fit_record), **run_attributes(fit_record)}
    observed = {"y": (("time",), np.asarray(fit_record.y, dtype=np.float64))}
    if fit_record.returns is not None:
        observed["returns"] = (("time",), np.asarray(fit_record.returns, dtype=np.float64))
    observed_data = xr.Dataset(observed, coords={"time": posterior["time"]},
                               attrs=schema_attributes(fit_record))
    groups = {"posterior": posterior, "observed_data": observed_data}
    stats = sample_stats_group(fit_record)
    if stats is not None:
        groups["sample_stats"] = stats
    return groups


def netcdf_bytes(groups, attrs):
    """The netCDF-4 file of the groups, made in memory: the root with `attrs`,
    then one group after another. The name given to the library is ours, so no
    text of the caller's is ever parsed as a URL or an option by it."""
    import netCDF4
    import xarray as xr

    layers = [(None, xr.Dataset(attrs=attrs)), *groups.items()]  # None: the root
    for _, ds in layers:
        check_text_attributes(ds.attrs)
    size = sum(ds.nbytes for _, ds in layers) + (1 << 16)  # room enough to grow seldom
    root = netCDF4.Dataset("svmh.nc", mode="w", format="NETCDF4", memory=size)
    try:
        for name, ds in layers:
            ds.dump_to_store(xr.backends.NetCDF4DataStore(root, group=name))
    except BaseException:
        root.close()
        raise
    image = root.close()
    content = image.tobytes()
    image.release()
    return content


def to_netcdf(fit_record, path):
    """Writes the groups of inference_data to the file `path`, as svmh writes
    every file: complete or not at all, through a temporary beside it renamed
    onto the name (an earlier file of that name kept whole if anything fails;
    a symlink's target replaced, its mode kept). The file is made in memory
    first, so about twice its size is held while it is written. Raises
    OSError naming the file when it cannot be written, InputError for a text
    attribute that the file cannot keep (a name holding a NUL)."""
    content = netcdf_bytes(inference_data(fit_record), schema_attributes(fit_record))
    _svmh.write_file(os.fspath(path), content)
