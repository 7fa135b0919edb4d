// The extension's stochastic-variance layer: a state of the sampler's, its
// sweep on given errors and beta's step on its stream. The library's checks
// run first, so that what they refuse is an InputError with its identifier.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <svmh/refusal.h>
#include <svmh/stochastic_variance_step.h>
#include "python_arrays.h"
#include "python_bindings.h"

namespace svmh {

namespace {

void refuse(const std::optional<input_problem>& problem) {
  if (problem) {
    throw refusal_of(*problem);
  }
}

stochastic_variance_state layer_of_length(int32_t T, int32_t seed, const vector_in& settings,
                                          int32_t threads) {
  const sampler_settings s = settings_of(settings);
  refuse(check_variance_start(T, s, threads));
  return make_stochastic_variance_state(T, seed, s, threads);
}

stochastic_variance_state layer_from_values(const vector_in& h, double phi, double mu,
                                            double sigma2, int32_t seed, int32_t threads) {
  // The checks of a start from values are the maker's: what it throws of
  // them is a refusal here.
  try {
    return make_stochastic_variance_state(vector_of(h), phi, mu, sigma2, seed, threads);
  } catch (const run_error& e) {
    throw refusal(table_id(e.id()), e.what());
  }
}

void step_layer(stochastic_variance_state& state, const vector_in& errors,
                const vector_in& settings) {
  const arma::vec e = vector_of(errors);
  const sampler_settings s = settings_of(settings);
  refuse(check_variance_step(e, state, s));
  step_stochastic_variance(e, s, state);
}

py::array_t<double> draw_coefficients(stochastic_variance_state& state, const vector_in& r,
                                      const matrix_in& X, double beta_mean, double beta_var) {
  const arma::vec rv = vector_of(r);
  const arma::mat Xm = matrix_of(X);
  refuse(check_regression_step(rv, Xm, state.h, beta_mean, beta_var, state.stream));
  return vector_array(
      draw_regression_coefficients(rv, Xm, state.h, beta_mean, beta_var, state.stream));
}

}  // namespace

void add_variance_layer_bindings(py::module_& m) {
  py::class_<stochastic_variance_state>(m, "VarianceState")
      .def(py::init(&layer_of_length), py::arg("T"), py::arg("seed"), py::arg("settings"),
           py::arg("threads"))
      .def_static("from_values", &layer_from_values, py::arg("h"), py::arg("phi"), py::arg("mu"),
                  py::arg("sigma2"), py::arg("seed"), py::arg("threads"))
      .def("step", &step_layer, py::arg("errors"), py::arg("settings"))
      .def("draw_coefficients", &draw_coefficients, py::arg("r"), py::arg("X"),
           py::arg("beta_mean"), py::arg("beta_var"))
      .def_property_readonly("h",
                             [](const stochastic_variance_state& s) { return vector_array(s.h); })
      .def_readonly("phi", &stochastic_variance_state::phi)
      .def_readonly("mu", &stochastic_variance_state::mu)
      .def_readonly("sigma", &stochastic_variance_state::sigma)
      .def_readonly("sigma2", &stochastic_variance_state::sigma2);
}

}  // namespace svmh
