// The extension's runs: the module's checks, one chain into numpy arrays, and
// several chains side by side through the library's runner, with the
// interpreter's lock released while sampling and its signals looked at.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/chain_outputs.h>
#include <svmh/error_ids.h>
#include <svmh/fit_request.h>
#include <svmh/input_check.h>
#include <svmh/memory_check.h>
#include <svmh/refusal.h>
#include <svmh/run_error.h>
#include <svmh/run_failure.h>
#include <svmh/run_progress.h>
#include <svmh/sampler.h>
#include "python_arrays.h"
#include "python_bindings.h"
#include "python_console.h"
#include "python_request.h"
#include "python_returns.h"

namespace svmh {

namespace {

// The module's checks on checked types: the series' length, the controls, the
// settings, the memory of `chains` chains' draws held together. None, or
// (identifier, message).
std::optional<std::pair<std::string, std::string>> check_inputs(const vector_in& y,
                                                                const vector_in& settings,
                                                                int32_t n_iter, int32_t n_burn,
                                                                int32_t n_thin, int32_t seed,
                                                                bool paths, int chains) {
  if (y.size() > std::numeric_limits<int32_t>::max()) {
    return std::make_pair(
        std::string(ids::bad_series),
        "y has " + std::to_string(y.size()) + " values, but at most 2147483647 are allowed");
  }
  const run_controls controls = {n_iter, n_burn, n_thin, seed};
  const arma::vec series = vector_of(y);
  // The series' length first, as the gateway checks it (check_run_inputs
  // looks at the controls before the series).
  if (auto p = check_series_length(series_length(series), n_iter)) {
    return std::make_pair(p->id, p->message);
  }
  if (auto p = check_run_inputs(series, settings_of(settings), controls)) {
    return std::make_pair(p->id, p->message);
  }
  if (auto p =
          check_memory_for_run(compute_n_keep(controls), series_length(series), paths, chains)) {
    return std::make_pair(p->id, p->message);
  }
  return std::nullopt;
}

// Runs a checked call. Returns (param_draws, path_draws or None, the warning
// for a state that stopped being finite, or "") or raises: RunError with the
// run's identifier for a failed run, the interpreter's own exception (KeyboardInterrupt) for
// an interrupt.
py::tuple run(const vector_in& y_in, const vector_in& settings_in, int32_t n_iter, int32_t n_burn,
              int32_t n_thin, int32_t seed, const std::string& kernel_name, bool progress,
              bool paths, int32_t threads) {
  const chain_kernel kernel = kernel_named(kernel_name, option_style::keyword);
  const arma::vec y = vector_of(y_in);
  const sampler_settings settings = settings_of(settings_in);
  const run_controls controls = {n_iter, n_burn, n_thin, seed, threads};
  const int32_t n_keep = compute_n_keep(controls);
  const auto rows = static_cast<py::ssize_t>(n_keep);
  const auto T = static_cast<py::ssize_t>(y.n_elem);
  // numpy.zeros takes its memory zeroed from the system, untouched: the pages
  // of a large output are first touched by the run, with the lock released
  // and interrupts seen, not before it.
  const py::object zeros = py::module_::import("numpy").attr("zeros");
  using namespace pybind11::literals;
  matrix_out params = zeros(py::make_tuple(rows, 3), "order"_a = "F");
  matrix_out path_array = zeros(py::make_tuple(paths ? rows : 0, paths ? T : 0), "order"_a = "F");
  python_console console;
  console.progress = progress;
  std::exception_ptr failure;
  bool interrupted = false;
  run_health health;
  {
    py::gil_scoped_release unlocked;
    arma::mat param_draws(params.mutable_data(), static_cast<arma::uword>(rows), 3, false, true);
    arma::mat path_draws;
    if (paths && rows > 0 && T > 0) {
      path_draws = arma::mat(path_array.mutable_data(), static_cast<arma::uword>(rows),
                             static_cast<arma::uword>(T), false, true);
    } else if (paths) {
      path_draws.zeros(static_cast<arma::uword>(rows), static_cast<arma::uword>(T));
    }
    auto show = [&console](const char* text) { console.show(text); };
    auto poll = [&console] { console.poll(); };
    try {
      health = run_sampler_into(y, settings, controls, text_sink_to(show), iteration_hook_to(poll),
                                param_draws, paths ? &path_draws : nullptr, kernel);
    } catch (const run_interrupted&) {
      interrupted = true;
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (interrupted) {
    PyErr_Restore(console.error_type, console.error_value, console.error_traceback);
    throw py::error_already_set();
  }
  if (failure) {
    const input_problem named = describe_run_failure(failure);
    throw run_error(named.id, named.message);
  }
  const std::string warning =
      health.first_non_finite_iteration > 0 ? non_finite_draws_warning(health) : "";
  return py::make_tuple(params, paths ? py::object(path_array) : py::object(py::none()), warning);
}

py::object texts_or_none(const std::vector<std::string>& texts) {
  return texts.empty() ? py::object(py::none()) : py::object(py::cast(texts));
}

// The chains' parameter draws stacked chain after chain, a row a draw.
py::array_t<double> stacked_array(const std::vector<chain_draws>& chains, py::ssize_t columns) {
  py::ssize_t rows = 0;
  for (const chain_draws& c : chains) {
    rows += static_cast<py::ssize_t>(c.params.n_rows);
  }
  py::array_t<double> out({rows, columns});
  auto at = out.mutable_unchecked<2>();
  py::ssize_t row = 0;
  for (const chain_draws& c : chains) {
    for (arma::uword r = 0; r < c.params.n_rows; ++r, ++row) {
      for (arma::uword j = 0; j < c.params.n_cols; ++j) {
        at(row, static_cast<py::ssize_t>(j)) = c.params(r, j);
      }
    }
  }
  return out;
}

// The chains' statistics of each stored draw: a dict of each statistic's
// name to its chains x n_keep array.
py::dict sample_stats_dict(const chains_outcome& run) {
  const auto chains = static_cast<py::ssize_t>(run.chains.size());
  const auto rows = chains > 0 ? static_cast<py::ssize_t>(run.chains[0].stats.n_rows) : 0;
  py::dict out;
  for (std::size_t j = 0; j < run.sample_stats.size(); ++j) {
    py::array_t<double> values({chains, rows});
    auto at = values.mutable_unchecked<2>();
    for (py::ssize_t c = 0; c < chains; ++c) {
      for (py::ssize_t r = 0; r < rows; ++r) {
        at(c, r) = run.chains[static_cast<std::size_t>(c)].stats(static_cast<arma::uword>(r), j);
      }
    }
    out[sample_stat_name(run.sample_stats[j])] = values;
  }
  return out;
}

py::dict prepared_dict(const prepared_fit& f);

// One vector of every chain's draws (`of` each), chain after chain.
py::array_t<double> stacked_vector(const std::vector<chain_draws>& chains,
                                   const arma::vec chain_draws::*of) {
  arma::vec all;
  for (const chain_draws& c : chains) {
    all = arma::join_cols(all, c.*of);
  }
  return vector_array(all);
}

// fit(values, dates, request, progress): the library's fit of the series as
// given (returns, prices or y; NaN a missing day of a model on the returns)
// under the request (python_request.h), its chains side by side with the
// interpreter's lock released and Ctrl-C stopping every chain within a
// fraction of a second; `progress` (a callable of done, total and seconds,
// every chain's iterations counted, or None) called on this thread as
// run_fit reports, an exception of it stopping the chains; the paths go straight into one stacked
// array (chain after chain, row-major), with no second copy. Returns a dict: param_draws,
// path_draws (stacked), seeds, settings (the ten slots run), y, returns (None
// for y), dates (None without), kernel, threads (each chain's path step's),
// parameter_names, beta_terms, sample_stats (sample_stats_dict) and warnings
// ((identifier, text) pairs).
// Raises InputError for what the library refuses, RunError for a failed
// run.
py::dict fit(const vector_in& values, const std::vector<std::string>& dates,
             const py::dict& request, const py::object& progress) {
  const prepared_fit f =
      prepare_fit(request_of_dict(request), vector_of(values), dates, option_style::keyword);
  const arma::vec& series = chain_series(f);
  const auto chains = static_cast<py::ssize_t>(f.seeds.size());
  const auto [kept_rows, kept_cols] = kept_path_shape(f);
  const auto rows = static_cast<py::ssize_t>(kept_rows) * chains;
  const auto cols = static_cast<py::ssize_t>(kept_cols);
  const auto T = static_cast<py::ssize_t>(series.n_elem);
  const bool scales = f.request.kept.scales;
  chain_outputs_plan plan;
  plan.hold_paths = true;  // the stacked arrays hold as much
  plan.hold_scales = true;
  plan.keep_last_h = true;
  if (const auto problem = check_fit_memory(f, plan)) {
    throw refusal_of(*problem);
  }
  plan.hold_paths = false;
  plan.hold_scales = false;
  // numpy.zeros takes its memory zeroed from the system, untouched: the pages
  // are first touched by the run, with the lock released.
  const py::object zeros = py::module_::import("numpy").attr("zeros");
  const py::array_t<double> paths = zeros(py::make_tuple(rows, cols));
  const py::array_t<double> scale_draws = zeros(py::make_tuple(scales ? rows : 0, scales ? T : 0));
  plan.stacked_paths = rows > 0 && cols > 0 ? const_cast<double*>(paths.data()) : nullptr;
  plan.stacked_scales =
      scales && rows > 0 && T > 0 ? const_cast<double*>(scale_draws.data()) : nullptr;
  plan.track_frozen = true;
  python_side side;
  const progress_report shown = side.reporter(progress);
  chains_outcome run;
  {
    py::gil_scoped_release unlocked;
    run = run_fit(f, plan, shown, [&side] { return side.should_stop(); });
  }
  if (side.raised) {
    side.raise_again();
  }
  if (run.failure) {
    const input_problem named = describe_run_failure(run.failure);
    throw run_error(named.id, chain_prefix(run.chains.size(), run.failed_chain) + named.message);
  }
  py::list warnings;
  for (const fit_warning& w : fit_warnings(f, run.chains, false, option_style::keyword)) {
    warnings.append(py::make_tuple(w.id, w.text));
  }
  py::dict out = prepared_dict(f);
  out["param_draws"] =
      stacked_array(run.chains, static_cast<py::ssize_t>(f.parameter_names.size()));
  out["path_draws"] = paths;
  out["last_h"] = stacked_vector(run.chains, &chain_draws::last_h);
  out["h0"] = f.request.kept.h0 ? py::object(stacked_vector(run.chains, &chain_draws::h0))
                                : py::object(py::none());
  out["scales"] = scales ? py::object(scale_draws) : py::object(py::none());
  out["sample_stats"] = sample_stats_dict(run);
  out["warnings"] = warnings;
  return out;
}

// What a fit runs on, as fit() returns it but its draws: seeds, settings,
// y, returns, chain_series (what the chains run on), dates, kernel,
// threads, parameter_names and beta_terms.
py::dict prepared_dict(const prepared_fit& f) {
  py::dict out;
  out["seeds"] = f.seeds;
  arma::vec slots(n_settings);
  for (int i = 0; i < n_settings; ++i) {
    slots(i) = setting_slot(f.request.settings, i);
  }
  out["settings"] = vector_array(slots);
  out["y"] = vector_array(f.y);
  out["returns"] = f.request.input == series_kind::y ? py::object(py::none())
                                                     : py::object(vector_array(f.returns));
  out["chain_series"] = vector_array(chain_series(f));
  out["dates"] = texts_or_none(f.dates);
  out["kernel"] = kernel_name(kernel_of(f.request));
  out["threads"] = f.request.controls.threads;
  out["parameter_names"] = f.parameter_names;
  out["beta_terms"] = f.design ? f.design->beta_terms : std::vector<std::string>{};
  return out;
}

// prepare(values, dates, request): the fit made ready as fit() makes it,
// without running it (prepared_dict). Raises InputError as fit() does.
py::dict prepare(const vector_in& values, const std::vector<std::string>& dates,
                 const py::dict& request) {
  return prepared_dict(
      prepare_fit(request_of_dict(request), vector_of(values), dates, option_style::keyword));
}

}  // namespace

void add_run_bindings(py::module_& m) {
  // The chains' seeds: chain i with seed + i - 1; ValueError outside 32 bits.
  m.def("chain_seeds", &chain_seeds, py::arg("seed"), py::arg("chains"));
  m.def("check_inputs", &check_inputs, py::arg("y"), py::arg("settings"), py::arg("n_iter"),
        py::arg("n_burn"), py::arg("n_thin"), py::arg("seed"), py::arg("paths"),
        py::arg("chains") = 1);
  m.def("run", &run, py::arg("y"), py::arg("settings"), py::arg("n_iter"), py::arg("n_burn"),
        py::arg("n_thin"), py::arg("seed"), py::arg("kernel"), py::arg("progress"),
        py::arg("paths"), py::arg("threads") = 1);
  m.def("fit", &fit, py::arg("values"), py::arg("dates"), py::arg("request"), py::arg("progress"));
  // "iterations done 1200/4000, about 23 s left": a fit's progress line.
  m.def("fit_progress_text", &fit_progress_text, py::arg("done"), py::arg("total"),
        py::arg("seconds"));
  // How a console shows the reports: redrawn on a terminal, elsewhere a few lines.
  py::class_<progress_console>(m, "ProgressConsole")
      .def(py::init([](bool terminal) {
             progress_console console;
             console.terminal = terminal;
             return console;
           }),
           py::arg("terminal"));
  m.def("progress_output", &progress_output, py::arg("console"), py::arg("text"), py::arg("done"),
        py::arg("total"));
  m.def("progress_end", &progress_end, py::arg("console"));
  m.def("prepare", &prepare, py::arg("values"), py::arg("dates"), py::arg("request"));
  // A count of chains, threads or a horizon: None, or (identifier, message).
  m.def(
      "check_fit_count",
      [](const std::string& name,
         std::optional<double> v) -> std::optional<std::pair<std::string, std::string>> {
        if (const auto p = check_fit_count(name, v, option_style::keyword)) {
          return std::make_pair(p->id, p->message);
        }
        return std::nullopt;
      },
      py::arg("name"), py::arg("v"));
}

}  // namespace svmh
