// The extension's model on the returns themselves: the library's design of
// the returns and the regressors, its input check, the parameters' names and
// the forecast from a run's draws. The chains themselves run through
// run_chains (run_bindings.cpp) with the same dict of the model.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <svmh/error_ids.h>
#include <svmh/forecast.h>
#include <svmh/future_regressors.h>
#include <svmh/forecast_laws.h>
#include <svmh/memory_check.h>
#include <svmh/refusal.h>
#include <svmh/returns.h>
#include <svmh/returns_design.h>
#include <svmh/returns_model.h>
#include <svmh/risk_measures.h>
#include "python_arrays.h"
#include "python_bindings.h"
#include "python_returns.h"

namespace svmh {

namespace {

// What the chains run on and what they draw: the returns with the days
// without a mean made missing ("returns"), the log squares of the days that
// keep a return, from which mu_init starts ("observed_log_squares"), the
// draws' columns ("parameter_names"), the same with what each beta
// multiplies ("described_names") and those terms alone ("beta_terms").
py::dict design_dict(const vector_in& returns, const py::dict& model) {
  const returns_design d = design_of(returns, model);
  const arma::vec observed = d.returns.elem(arma::find_finite(d.returns));
  py::dict out;
  out["returns"] = vector_array(d.returns);
  out["observed_log_squares"] = vector_array(log_squared_returns(observed));
  out["parameter_names"] = returns_parameter_names(d.model);
  out["described_names"] = described_parameter_names(d);
  out["beta_terms"] = d.beta_terms;
  return out;
}

// The run's check of the returns, the model, the settings and the controls,
// then of the memory of `chains` chains' draws and paths. None, or
// (identifier, message).
std::optional<std::pair<std::string, std::string>> check_returns(
    const vector_in& returns, const py::dict& model, const vector_in& settings, int32_t n_iter,
    int32_t n_burn, int32_t n_thin, int32_t seed, int chains) {
  const returns_design d = design_of(returns, model);
  const run_controls controls = {n_iter, n_burn, n_thin, seed};
  if (auto p = check_returns_inputs(d.returns, d.model, settings_of(settings), controls)) {
    return std::make_pair(p->id, p->message);
  }
  if (auto p = check_memory_for_run(compute_n_keep(controls),
                                    static_cast<int32_t>(d.returns.n_elem), true, chains)) {
    return std::make_pair(p->id, p->message);
  }
  return std::nullopt;
}

// Forecasts of `horizon` days from each stored draw of a run of the model:
// its parameters (the columns of parameter_names) and its h_T; the returns
// are those the fit was given. `future` (None, or a dict of values H' x q,
// names and dates) the regressors' values on the days ahead, checked against
// the model and the series' `dates` (future_regressors_of): a forecast
// conditional on them. InputError svmh:badModel for a mean with regressors
// without them, or an AR(p) mean without its last p returns;
// svmh:badRegressors for days ahead the check refuses.
py::tuple returns_forecast(const matrix_in& params, const vector_in& last_h, int32_t horizon,
                           const vector_in& returns, const py::dict& model, int32_t seed,
                           const py::object& future, const std::vector<std::string>& dates) {
  const model_spec choice = choice_of(model);
  const returns_design d = design_of(returns, model);
  arma::mat ahead;
  if (!future.is_none()) {
    const py::dict f = future.cast<py::dict>();
    regressor_table table;
    table.values = matrix_of(f["values"].cast<matrix_in>());
    table.names = f["names"].cast<std::vector<std::string>>();
    table.dates = f["dates"].cast<std::vector<std::string>>();
    ahead = future_regressors_of(table, choice, dates, horizon, "predict_regressors");
  }
  const returns_forecast_model m = forecast_model_of(d, choice, ahead);
  const arma::mat p = matrix_of(params);
  if (p.n_cols != returns_parameter_names(d.model).size()) {
    throw py::value_error("the draws have " + std::to_string(p.n_cols) +
                          " columns, but the model has " +
                          std::to_string(returns_parameter_names(d.model).size()) + " parameters");
  }
  const forecast_draws f = draw_returns_forecasts(p, vector_of(last_h), horizon, m, seed);
  return py::make_tuple(matrix_array(f.h), matrix_array(f.returns), matrix_array(f.mean));
}

// Each forecast day's value at risk and expected shortfall from the draws'
// mixture: the model on the returns' laws (model a dict), or with None the
// model on y's of the demeaned return with k. levels None: the library's.
py::dict forecast_risk(const matrix_in& h, const matrix_in& mean, const matrix_in& params,
                       const py::object& model, double k, const py::object& levels) {
  forecast_draws f;
  f.h = matrix_of(h);
  f.mean = matrix_of(mean);
  const arma::mat p = matrix_of(params);
  const model_spec choice = model.is_none() ? model_spec{} : choice_of(model.cast<py::dict>());
  const predictive_family family = forecast_family(choice);
  const std::vector<double> a =
      levels.is_none() ? default_risk_levels() : levels.cast<std::vector<double>>();
  const bool reads_mean = family != predictive_family::chi_return;
  if (p.n_rows != f.h.n_rows || (family == predictive_family::student_t && p.n_cols < 4) ||
      (reads_mean && (f.mean.n_rows != f.h.n_rows || f.mean.n_cols != f.h.n_cols))) {
    throw py::value_error(
        "give h and the mean of one forecast and the parameter draws it came from");
  }
  std::vector<std::vector<tail_risk>> tails;
  try {
    tails = forecast_tails(f, p, family, k, a);
  } catch (const std::invalid_argument& e) {
    throw refusal(ids::bad_argument, e.what());
  }
  arma::mat var(f.h.n_cols, a.size()), es(f.h.n_cols, a.size());
  for (std::size_t j = 0; j < tails.size(); ++j) {
    for (std::size_t l = 0; l < a.size(); ++l) {
      var(j, l) = tails[j][l].value_at_risk;
      es(j, l) = tails[j][l].expected_shortfall;
    }
  }
  py::dict out;
  out["risk_levels"] = a;
  out["var"] = matrix_array(var);
  out["es"] = matrix_array(es);
  return out;
}

}  // namespace

model_spec choice_of(const py::dict& model) {
  model_spec c;
  c.on_returns = true;
  c.tails = tails_named(model["tails"].cast<std::string>(), "tails");
  c.leverage = model["leverage"].cast<bool>();
  c.mean = mean_named(model["mean"].cast<std::string>(), "mean");
  const py::object regressors = model["regressors"];
  if (!regressors.is_none()) {
    c.regressors = matrix_of(regressors.cast<matrix_in>());
  }
  c.regressor_names = model["regressor_names"].cast<std::vector<std::string>>();
  if (model.contains("regressor_dates") && !model["regressor_dates"].is_none()) {
    c.regressor_dates = model["regressor_dates"].cast<std::vector<std::string>>();
  }
  return c;
}

returns_design design_of(const vector_in& returns, const py::dict& model) {
  const model_spec choice = choice_of(model);
  return make_returns_design(vector_of(returns), choice);
}

void add_returns_bindings(py::module_& m) {
  m.def(
      "check_model_words",
      [](const std::string& tails, const std::string& mean) {
        static_cast<void>(tails_named(tails, "tails"));
        static_cast<void>(mean_named(mean, "mean"));
      },
      py::arg("tails"), py::arg("mean"));
  m.def("returns_design", &design_dict, py::arg("returns"), py::arg("model"));
  m.def("check_returns_inputs", &check_returns, py::arg("returns"), py::arg("model"),
        py::arg("settings"), py::arg("n_iter"), py::arg("n_burn"), py::arg("n_thin"),
        py::arg("seed"), py::arg("chains"));
  m.def("returns_forecast", &returns_forecast, py::arg("params"), py::arg("last_h"),
        py::arg("horizon"), py::arg("returns"), py::arg("model"), py::arg("seed"),
        py::arg("future") = py::none(), py::arg("dates") = std::vector<std::string>{});
  m.def("forecast_risk", &forecast_risk, py::arg("h"), py::arg("mean"), py::arg("params"),
        py::arg("model"), py::arg("k"), py::arg("levels"));
}

}  // namespace svmh
