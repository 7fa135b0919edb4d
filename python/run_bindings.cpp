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
#include <svmh/input_check.h>
#include <svmh/memory_check.h>
#include <svmh/run_failure.h>
#include <svmh/sampler.h>
#include "python_arrays.h"
#include "python_bindings.h"
#include "python_console.h"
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
  const chain_kernel kernel = kernel_named(kernel_name);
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

// Several chains side by side, chain i seeded by seeds[i], on up to
// `threads` threads (each chain's path step on its share of them,
// path_threads_of_chains), through the library's chains with their outputs, with
// the interpreter's lock released: the paths go straight into one stacked
// array (chain after chain, row-major, so that a chain's block is
// contiguous), with no second copy. Ctrl-C stops every chain within a
// fraction of a second. With `model` (a dict, python_returns.h) y holds the
// returns themselves, and the chains sample that model on its design (the
// block kernel), their draws with a column a parameter of it. Returns
// (param_draws, path_draws or None, the warnings for states that stopped
// being finite) or raises as run().
py::tuple run_chains_of(const vector_in& y_in, const vector_in& settings_in, int32_t n_iter,
                        int32_t n_burn, int32_t n_thin, const std::vector<int32_t>& seeds,
                        const std::string& kernel_name, bool progress, bool paths, int threads,
                        const std::optional<py::dict>& model) {
  chain_kernel kernel = kernel_named(kernel_name);
  std::optional<returns_design> design;
  if (model) {
    design = design_of(y_in, *model);
    kernel = chain_kernel::block;
  }
  const arma::vec y = design ? design->returns : vector_of(y_in);
  const auto columns = static_cast<py::ssize_t>(
      design ? returns_parameter_names(design->model).size() : std::size_t{3});
  const sampler_settings settings = settings_of(settings_in);
  const run_controls controls = {
      n_iter, n_burn, n_thin, seeds.empty() ? 0 : seeds[0],
      path_threads_of_chains(threads, static_cast<int32_t>(seeds.size()))};
  const auto rows = static_cast<py::ssize_t>(compute_n_keep(controls));
  const auto T = static_cast<py::ssize_t>(y.n_elem);
  const auto total = rows * static_cast<py::ssize_t>(seeds.size());
  const py::object zeros = py::module_::import("numpy").attr("zeros");
  py::array_t<double> params = zeros(py::make_tuple(total, columns));
  py::array_t<double> path_array = zeros(py::make_tuple(paths ? total : 0, paths ? T : 0));
  chain_outputs_plan plan;
  plan.seeds = seeds;
  plan.threads = threads;
  plan.stacked_paths = paths && total > 0 ? path_array.mutable_data() : nullptr;
  python_console console;
  console.progress = progress;
  auto show = [&console](const char* text) { console.show(text); };
  bool interrupted = false;
  auto should_stop = [&] {
    py::gil_scoped_acquire lock;
    if (PyErr_CheckSignals() != 0) {
      PyErr_Fetch(&console.error_type, &console.error_value, &console.error_traceback);
      interrupted = true;
    }
    return interrupted;
  };
  chains_outcome run;
  {
    py::gil_scoped_release unlocked;
    run = run_chains_with_outputs(y, settings, controls, kernel, plan, text_sink_to(show),
                                  should_stop, design ? &design->model : nullptr);
  }
  if (interrupted) {
    PyErr_Restore(console.error_type, console.error_value, console.error_traceback);
    throw py::error_already_set();
  }
  auto chain_named = [&](std::size_t i) {
    return seeds.size() > 1 ? "chain " + std::to_string(i + 1) + ": " : std::string();
  };
  if (run.failure) {
    const input_problem named = describe_run_failure(run.failure);
    throw run_error(named.id, chain_named(run.failed_chain) + named.message);
  }
  auto stacked = params.mutable_unchecked<2>();
  py::ssize_t at = 0;
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < run.chains.size(); ++i) {
    const arma::mat& p = run.chains[i].params;
    for (arma::uword r = 0; r < p.n_rows; ++r, ++at) {
      for (arma::uword j = 0; j < p.n_cols; ++j) {
        stacked(at, static_cast<py::ssize_t>(j)) = p(r, j);
      }
    }
    if (run.chains[i].health.first_non_finite_iteration > 0) {
      warnings.push_back(chain_named(i) + non_finite_draws_warning(run.chains[i].health));
    }
  }
  return py::make_tuple(params, paths ? py::object(path_array) : py::object(py::none()), warnings);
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
  m.def("run_chains", &run_chains_of, py::arg("y"), py::arg("settings"), py::arg("n_iter"),
        py::arg("n_burn"), py::arg("n_thin"), py::arg("seeds"), py::arg("kernel"),
        py::arg("progress"), py::arg("paths"), py::arg("threads"), py::arg("model") = py::none());
}

}  // namespace svmh
