// svmh_library's operations on the model of the returns themselves: the
// design made from the user's choice (tails, leverage, mean, regressors), one
// chain of it run in the host with its progress and Ctrl-C, its forecast, and
// the regressor tables the tool reads. The choice crosses as a struct (see
// choice_of); every operation remakes the design from it, so that the Octave
// functions keep only what the user asked for and compute none of it.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <svmh/error_ids.h>
#include <svmh/fit_request.h>
#include <svmh/forecast.h>
#include <svmh/future_regressors.h>
#include <svmh/forecast_laws.h>
#include <svmh/input_check.h>
#include <svmh/memory_check.h>
#include <svmh/number_text.h>
#include <svmh/returns.h>
#include <svmh/returns_design.h>
#include <svmh/returns_model.h>
#include <svmh/risk_measures.h>
#include <svmh/run_failure.h>
#include <svmh/run_health.h>
#include <svmh/sampler.h>
#include <svmh/table_input.h>
#include "library_arrays.h"
#include "library_operations.h"
#include "library_request.h"
#include "library_returns.h"

namespace svmh {

namespace {

// The fields a choice may have; the others are refused, so that a misspelt
// prior is not silently the default.
const char* const choice_fields[] = {
    "tails",   "leverage", "mean",  "regressors", "regressor_names", "regressor_dates", "nu_rate",
    "nu_init", "rho_a",    "rho_b", "rho_init",   "beta_mean",       "beta_var"};

const mxArray* field_of(const mxArray* s, const char* name) {
  return mxGetField(s, 0, name);
}

// A prior's number: one real, finite value.
double prior_number(const mxArray* s, const char* name, double fallback) {
  const mxArray* a = field_of(s, name);
  if (a == nullptr) {
    return fallback;
  }
  const double v = scalar_of(a, name);
  if (!std::isfinite(v)) {
    throw operation_error{ids::bad_model,
                          std::string(name) + " is " + number_text(v) + ", but must be finite"};
  }
  return v;
}

}  // namespace

// The model struct of svmh_fit: tails 'normal' | 't', leverage true | false,
// mean 'none' | 'constant' | 'ar1', regressors T x q (or []), regressor_names
// a cell of q texts (or {}), and the priors' numbers; each field may be left
// out for its default.
model_spec choice_of(const mxArray* s) {
  if (!mxIsStruct(s) || mxGetNumberOfElements(s) != 1) {
    refuse("the model must be a 1 x 1 struct (tails, leverage, mean, regressors, ...)");
  }
  for (int i = 0; i < mxGetNumberOfFields(s); ++i) {
    const std::string name = mxGetFieldNameByNumber(s, i);
    bool known = false;
    for (const char* f : choice_fields) {
      known = known || name == f;
    }
    if (!known) {
      refuse("the model has no field '" + name + "'");
    }
  }
  model_spec c;
  c.on_returns = true;
  try {
    if (const mxArray* a = field_of(s, "tails")) {
      c.tails = tails_named(text_of(a, "'tails'"), "'tails'");
    }
    if (const mxArray* a = field_of(s, "mean")) {
      c.mean = mean_named(text_of(a, "'mean'"), "'mean'");
    }
  } catch (const refusal& e) {
    throw operation_error{e.id, e.what()};
  }
  if (const mxArray* a = field_of(s, "leverage")) {
    if (!(mxIsLogicalScalar(a) || (mxIsDouble(a) && mxGetNumberOfElements(a) == 1 &&
                                   (mxGetScalar(a) == 0 || mxGetScalar(a) == 1)))) {
      throw operation_error{ids::bad_model, "'leverage' must be true or false"};
    }
    c.leverage = mxIsLogical(a) ? mxIsLogicalScalarTrue(a) : mxGetScalar(a) == 1;
  }
  if (const mxArray* a = field_of(s, "regressors"); a != nullptr && mxGetNumberOfElements(a) > 0) {
    if (!real_full_double(a)) {
      throw operation_error{ids::bad_regressors,
                            "the regressors must be a real, full double matrix, a row a return"};
    }
    c.regressors = arma::mat(mxGetPr(a), mxGetM(a), mxGetN(a));
  }
  if (const mxArray* a = field_of(s, "regressor_names")) {
    c.regressor_names = texts_of(a, "the regressors' names");
    if (!c.regressor_names.empty() && c.regressor_names.size() != c.regressors.n_cols) {
      refuse("the regressors' names must be one a column of the regressors");
    }
  }
  if (const mxArray* a = field_of(s, "regressor_dates");
      a != nullptr && mxGetNumberOfElements(a) > 0) {
    c.regressor_dates = texts_of(a, "the regressors' dates");
  }
  for (const prior_spec& prior : prior_table) {
    c.priors.*prior.member = prior_number(s, prior.name, prior.default_value);
  }
  return c;
}

namespace {

// The returns as given: a real vector, NaN on a missing day.
arma::vec returns_of(const mxArray* a) {
  if (!real_full_double(a) || (mxGetM(a) != 1 && mxGetN(a) != 1) || mxGetNumberOfElements(a) == 0) {
    throw operation_error{ids::bad_series,
                          "the returns must be a non-empty real vector (NaN on a missing day)"};
  }
  return vector_of(a, "the returns");
}

// The design of the returns under the choice, with the priors' numbers.
returns_design design_of(const arma::vec& returns, const model_spec& c) {
  returns_design d;
  try {
    d = make_returns_design(returns, c);
  } catch (const refusal& e) {
    throw operation_error{e.id, e.what()};
  }
  return d;
}

}  // namespace

int32_t control_of(const mxArray* a, const char* name) {
  if (!mxIsNumeric(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfElements(a) != 1) {
    throw operation_error{ids::bad_control, std::string(name) + " must be a real numeric scalar"};
  }
  const control_number c = control_of_number(name, mxGetScalar(a));
  if (c.problem) {
    throw operation_error{c.problem->id, c.problem->message};
  }
  return c.value;
}

int32_t threads_of(const mxArray* a) {
  const double v = scalar_of(a, "threads");
  if (const auto p = check_fit_count_as("threads", "threads", v)) {
    throw operation_error{p->id, p->message};
  }
  return static_cast<int32_t>(v);
}

namespace {

// Octave copies the output arrays on return, so at its peak it holds them twice.
#ifdef HAVE_OCTAVE
constexpr int host_output_copies = 2;
#else
constexpr int host_output_copies = 1;
#endif

}  // namespace

// d = svmh_library('returns_design', returns, model): the series and the
// regressor matrix the sampler takes, and the parameters' names.
void returns_design_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'returns_design' takes the returns and the model");
  }
  const arma::vec returns = returns_of(prhs[1]);
  const returns_design d = design_of(returns, choice_of(prhs[2]));
  plhs[0] = struct_array({{"returns", matrix_array(d.returns)},
                          {"regressors", matrix_array(d.model.regressors)},
                          {"beta_terms", texts_array(d.beta_terms)},
                          {"names", texts_array(returns_parameter_names(d.model))},
                          {"described_names", texts_array(described_parameter_names(d))},
                          {"observed", mxCreateDoubleScalar(static_cast<double>(
                                           arma::uvec(arma::find_finite(d.returns)).n_elem))}});
}

// [param_draws, path_draws] = svmh_library('returns_chain', returns, model,
// settings, n_iter, n_burn, n_thin, seed[, threads[, choices]]): one chain of
// the block kernel on the returns, its path step on `threads` threads (1 if
// not given), with the choices as 'block_chain' takes them,
// checked as the tool checks it, its progress in the console and Ctrl-C
// stopping it as it stops svmh.
void returns_chain_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 8 || nrhs > 10) {
    refuse(
        "'returns_chain' takes the returns, the model, the settings, n_iter, n_burn, n_thin, "
        "the seed and, if given, the threads and the choices");
  }
  run_controls controls;
  controls.n_iter = control_of(prhs[4], "n_iter");
  controls.n_burn = control_of(prhs[5], "n_burn");
  controls.n_thin = control_of(prhs[6], "n_thin");
  controls.seed = control_of(prhs[7], "seed");
  if (nrhs >= 9) {
    controls.threads = threads_of(prhs[8]);
  }
  const mxArray* s = prhs[3];
  if (!real_full_double(s) || mxGetNumberOfElements(s) < static_cast<std::size_t>(n_settings)) {
    throw operation_error{ids::bad_settings,
                          "settings must be a real double array of at least 10 elements (see help "
                          "svmh)"};
  }
  sampler_settings settings = settings_from_slots(mxGetPr(s), mxGetNumberOfElements(s));
  const arma::vec returns = returns_of(prhs[1]);
  model_spec model = choice_of(prhs[2]);
  if (nrhs == 10) {
    set_chain_choices(prhs[9], settings, &model);
  }
  const returns_design d = design_of(returns, model);
  if (auto problem = check_returns_inputs(d.returns, d.model, settings, controls)) {
    throw operation_error{problem->id, problem->message};
  }
  const int32_t n_keep = compute_n_keep(controls);
  const int32_t T = series_length(d.returns);
  const std::size_t columns = returns_parameter_names(d.model).size();
  if (auto problem = check_memory_for_run(
          n_keep, T, nlhs >= 2, host_output_copies,
          static_cast<double>(n_keep) * static_cast<double>(columns - 3) * 8.0)) {
    throw operation_error{problem->id, problem->message};
  }
  plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(n_keep), columns, mxREAL);
  double* params = mxGetPr(plhs[0]);
  double* paths = nullptr;
  if (nlhs >= 2) {
    plhs[1] = mxCreateDoubleMatrix(static_cast<mwSize>(n_keep), static_cast<mwSize>(T), mxREAL);
    paths = mxGetPr(plhs[1]);
  }
  // Column-major host arrays: draw r's value j at j * n_keep + r.
  const auto rows = static_cast<arma::uword>(n_keep);
  auto take = [&](arma::uword r, const model_state& state) {
    params[r] = state.phi;
    params[rows + r] = state.mu;
    params[2 * rows + r] = state.sigma;
    for (arma::uword j = 0; j < state.extra_parameters.n_elem; ++j) {
      params[(3 + j) * rows + r] = state.extra_parameters(j);
    }
    if (paths != nullptr) {
      for (arma::uword t = 0; t < state.h.n_elem; ++t) {
        paths[t * rows + r] = state.h(t);
      }
    }
  };
  run_on_host_console([&](text_sink sink, iteration_hook hook) {
    return run_returns_sampler_streamed(d.returns, d.model, settings, controls, sink, hook,
                                        draw_consumer_to(take));
  });
}

// The regressors' days ahead: a struct of values (a row a day), names (a
// text a column, or {}) and dates (texts, or {}).
regressor_table days_ahead_of(const mxArray* a) {
  if (!mxIsStruct(a) || mxGetNumberOfElements(a) != 1) {
    refuse("the regressors' days ahead must be a 1 x 1 struct (values, names, dates)");
  }
  regressor_table t;
  const mxArray* values = mxGetField(a, 0, "values");
  if (values == nullptr) {
    refuse("the regressors' days ahead need 'values'");
  }
  t.values = matrix_of(values, "the regressors' days ahead");
  if (const mxArray* names = mxGetField(a, 0, "names")) {
    t.names = texts_of(names, "the regressors' names");
  }
  if (const mxArray* dates = mxGetField(a, 0, "dates"); dates != nullptr && !mxIsEmpty(dates)) {
    t.dates = texts_of(dates, "the regressors' dates");
  }
  return t;
}

// [h, returns] = svmh_library('returns_forecast', returns, model, param_draws,
// last_h, H, seed[, days_ahead, dates]): the forecast of svmh --predict for
// the model on the returns; with the regressors' days ahead (a struct of
// values, names and dates, checked against the model and the series' date
// texts `dates`) one conditional on them, as --predict-regressors.
void returns_forecast_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 7 && nrhs != 9) {
    refuse(
        "'returns_forecast' takes the returns, the model, the parameter draws, the last h of "
        "each, H and the seed, then the regressors' days ahead and the series' dates if given");
  }
  const arma::vec returns = returns_of(prhs[1]);
  const model_spec c = choice_of(prhs[2]);
  const returns_design d = design_of(returns, c);
  const arma::mat params = matrix_of(prhs[3], "the parameter draws");
  const arma::vec last_h = vector_of(prhs[4], "the last h");
  const std::size_t columns = returns_parameter_names(d.model).size();
  if (params.n_cols != columns || last_h.n_elem != params.n_rows) {
    refuse("give the n_keep x " + std::to_string(columns) +
           " parameter draws of the model and the last h of each");
  }
  const int32_t horizon = int32_of(prhs[5], "'H'", 1);
  const int32_t seed = int32_of(prhs[6], "'seed'", std::numeric_limits<int32_t>::min());
  returns_forecast_model m;
  try {
    arma::mat ahead;
    if (nrhs == 9) {
      const std::vector<std::string> dates =
          mxIsEmpty(prhs[8]) ? std::vector<std::string>{} : texts_of(prhs[8], "the dates");
      ahead =
          future_regressors_of(days_ahead_of(prhs[7]), c, dates, horizon, "'predict_regressors'");
    }
    m = forecast_model_of(d, c, ahead);
  } catch (const refusal& e) {
    throw operation_error{e.id, e.what()};
  }
  const forecast_draws f = draw_returns_forecasts(params, last_h, horizon, m, seed);
  plhs[0] = matrix_array(f.h);
  if (nlhs > 1) {
    plhs[1] = matrix_array(f.returns);
  }
  if (nlhs > 2) {
    plhs[2] = matrix_array(f.mean);
  }
}

// r = svmh_library('forecast_risk', h, mean, param_draws, model, k[, levels]):
// each forecast day's value at risk and expected shortfall from the draws'
// mixture (the model on the returns' laws, or with model [] the model on y's
// of the demeaned return with k): risk_levels (a row; 0.01 and 0.05 unless
// given, [] for none), var and es (a row a day, a column a level).
void forecast_risk_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 6 && nrhs != 7) {
    refuse("'forecast_risk' takes h, the mean, the parameter draws, the model, k and the levels");
  }
  forecast_draws f;
  f.h = matrix_of(prhs[1], "h");
  f.mean = matrix_of(prhs[2], "the mean");
  const arma::mat params = matrix_of(prhs[3], "the parameter draws");
  const bool on_returns = mxIsStruct(prhs[4]);
  const model_spec model = on_returns ? choice_of(prhs[4]) : model_spec{};
  const predictive_family family = forecast_family(model);
  const double k = scalar_of(prhs[5], "'k'");
  const std::vector<double> levels = nrhs < 7 ? default_risk_levels()
                                     : mxGetNumberOfElements(prhs[6]) == 0
                                         ? std::vector<double>{}
                                         : values_of(prhs[6], "the risk levels");
  const bool reads_mean = family != predictive_family::chi_return;
  const arma::uword least_columns = family == predictive_family::student_t ? 4 : 0;
  if (params.n_rows != f.h.n_rows || params.n_cols < least_columns ||
      (reads_mean && (f.mean.n_rows != f.h.n_rows || f.mean.n_cols != f.h.n_cols))) {
    refuse("give h and the mean of one forecast and the parameter draws it came from");
  }
  std::vector<std::vector<tail_risk>> tails;
  try {
    tails = forecast_tails(f, params, family, k, levels);
  } catch (const std::invalid_argument& e) {
    refuse(e.what());
  }
  arma::mat var(f.h.n_cols, levels.size()), es(f.h.n_cols, levels.size());
  for (std::size_t j = 0; j < tails.size(); ++j) {
    for (std::size_t l = 0; l < levels.size(); ++l) {
      var(j, l) = tails[j][l].value_at_risk;
      es(j, l) = tails[j][l].expected_shortfall;
    }
  }
  plhs[0] = struct_array(
      {{"risk_levels", row_array(levels)}, {"var", matrix_array(var)}, {"es", matrix_array(es)}});
}

// t = svmh_library('regressor_table', file): names, values (a row a day) and
// dates (texts, {} without a date column), as svmh --regressors reads it.
void regressor_table_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    refuse("'regressor_table' takes the name of a CSV file");
  }
  const std::string file = file_name_of(prhs[1]);
  regressor_table table;
  try {
    table = read_regressor_table(file);
  } catch (const refusal& e) {
    throw operation_error{e.id, e.what()};
  } catch (const std::invalid_argument& e) {
    throw operation_error{ids::bad_regressors, e.what()};
  }
  plhs[0] = struct_array({{"names", texts_array(table.names)},
                          {"values", matrix_array(table.values)},
                          {"dates", texts_array(table.dates)}});
}

}  // namespace svmh
