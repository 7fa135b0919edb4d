// The extension's InferenceData parts from a fit's draws: each day's log
// density given a draw (log_likelihood) and a replicated series from each
// draw (posterior_predictive), for the model on y (model None) or a model on
// the returns (the dict of returns_bindings.cpp, with the returns as given).

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstring>
#include <string>

#include <svmh/pointwise_log_likelihood.h>
#include <svmh/posterior_predictive.h>
#include <svmh/returns_design.h>
#include "python_arrays.h"
#include "python_bindings.h"
#include "python_returns.h"

namespace svmh {

namespace {

// The paths' and the draws' shapes against the series' and the model's, so
// that a mismatch is a ValueError, not a read outside them.
void check_draws(const arma::mat& params, const arma::mat& paths, arma::uword T,
                 arma::uword columns) {
  if (paths.n_cols != T || paths.n_rows != params.n_rows || params.n_cols < columns) {
    throw py::value_error("the draws (" + std::to_string(params.n_rows) + " x " +
                          std::to_string(params.n_cols) + ") and paths (" +
                          std::to_string(paths.n_rows) + " x " + std::to_string(paths.n_cols) +
                          ") do not fit a series of " + std::to_string(T) + " days and " +
                          std::to_string(columns) + " parameters");
  }
}

// log_likelihood(values, params, paths, k, model): n x T, NaN on a missing day.
matrix_out log_likelihood(const vector_in& values, const matrix_in& params, const matrix_in& paths,
                          double k, const py::object& model) {
  const arma::mat p = matrix_of(params), h = matrix_of(paths);
  if (model.is_none()) {
    const arma::vec y = vector_of(values);
    check_draws(p, h, y.n_elem, 3);
    return matrix_array(log_square_log_likelihood(y, h, k));
  }
  const returns_design d = design_of(values, model.cast<py::dict>());
  check_draws(p, h, d.returns.n_elem, returns_parameter_names(d.model).size());
  return matrix_array(returns_log_likelihood(d.returns, d.model, p, h));
}

// posterior_predictive(values, params, paths, k, model, seed): n x T.
matrix_out posterior_predictive(const vector_in& values, const matrix_in& params,
                                const matrix_in& paths, double k, const py::object& model,
                                int32_t seed) {
  const arma::mat p = matrix_of(params), h = matrix_of(paths);
  if (model.is_none()) {
    check_draws(p, h, static_cast<arma::uword>(values.size()), 3);
    return matrix_array(replicate_log_squares(h, k, seed));
  }
  const returns_design d = design_of(values, model.cast<py::dict>());
  check_draws(p, h, d.returns.n_elem, returns_parameter_names(d.model).size());
  return matrix_array(replicate_returns(d.returns, d.model, p, h, seed));
}

}  // namespace

void add_inference_bindings(py::module_& m) {
  m.def("log_likelihood", &log_likelihood, py::arg("values"), py::arg("params"), py::arg("paths"),
        py::arg("k"), py::arg("model"));
  m.def("posterior_predictive", &posterior_predictive, py::arg("values"), py::arg("params"),
        py::arg("paths"), py::arg("k"), py::arg("model"), py::arg("seed"));
  m.def("predictive_seed", &predictive_seed, py::arg("run_seed"));
}

}  // namespace svmh
