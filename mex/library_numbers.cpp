// svmh_library's operations on numbers: the quantiles, returns and log
// squares, volatility and forecast tables, residuals, forecasts and shared constants of
// the analysis layer, so that the Octave functions compute none of them.

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <svmh/forecast.h>
#include <svmh/model_spec.h>
#include <svmh/number_text.h>
#include <svmh/quantiles.h>
#include <svmh/residuals.h>
#include <svmh/result_tables.h>
#include <svmh/returns.h>
#include <svmh/settings_table.h>
#include <svmh/shared_constants.h>
#include "library_arrays.h"
#include "library_operations.h"

namespace svmh {

namespace {

// The library's refusals of an argument's value, as the module's errors.
template <typename F>
auto refusing(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const refusal& e) {
    throw operation_error{e.id, e.what()};
  } catch (const std::invalid_argument& e) {
    refuse(e.what());
  }
}

double annualize_of(const mxArray* a) {
  const double v = scalar_of(a, "'annualize'");
  refusing([&] { check_annualize(v, "'annualize'"); });
  return v;
}

}  // namespace

// q = svmh_library('quantiles', x, p): numel(p) x columns(x), the summaries' rule.
void quantiles_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'quantiles' takes the values (a column each) and the levels");
  }
  const arma::mat x = matrix_of(prhs[1], "the values");
  const std::vector<double> levels = values_of(prhs[2], "the levels");
  plhs[0] = matrix_array(refusing([&] { return column_quantiles(x, levels); }));
}

// r = svmh_library('returns_from_prices', prices, scale, missing_days): a
// column; with missing_days (false when left out) a NaN price is a missing day.
void returns_from_prices_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if ((nrhs != 3 && nrhs != 4) || (nrhs == 4 && !mxIsLogicalScalar(prhs[3]))) {
    refuse("'returns_from_prices' takes the prices, the scale and missing_days (true or false)");
  }
  const arma::vec prices = vector_of(prhs[1], "the prices");
  const double scale = scalar_of(prhs[2], "'scale'");
  const bool missing_days = nrhs == 4 && mxIsLogicalScalarTrue(prhs[3]);
  plhs[0] =
      matrix_array(refusing([&] { return returns_from_prices(prices, scale, missing_days); }));
}

// y = svmh_library('log_squares', r, demean, offset): offset [] for the default.
void log_squares_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4 || !mxIsLogicalScalar(prhs[2])) {
    refuse("'log_squares' takes the returns, demean (true or false) and the offset ([]: default)");
  }
  const arma::vec r = vector_of(prhs[1], "the returns");
  log_square_options options;
  options.demean = mxIsLogicalScalarTrue(prhs[2]);
  if (mxGetNumberOfElements(prhs[3]) > 0) {
    options.offset = scalar_of(prhs[3], "'offset'");
  }
  plhs[0] = matrix_array(refusing([&] { return log_squared_returns(r, options); }));
}

// [tab, csv] = svmh_library('volatility_table', path_draws, annualize, dates):
// tab.q05, tab.q50, tab.q95 columns; csv as --vol-out writes it (dates {} or one text a t).
void volatility_table_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4) {
    refuse("'volatility_table' takes the path draws, annualize and the dates");
  }
  const arma::mat paths = matrix_of(prhs[1], "the path draws");
  const double annualize = annualize_of(prhs[2]);
  const std::vector<std::string> dates = dates_of(prhs[3], static_cast<double>(paths.n_cols));
  const volatility_table table =
      refusing([&] { return volatility_quantiles({&paths}, annualize); });
  plhs[0] = struct_array({{"q05", column_array(table.q05)},
                          {"q50", column_array(table.q50)},
                          {"q95", column_array(table.q95)}});
  if (nlhs > 1) {
    plhs[1] = text_array(refusing([&] { return volatility_table_csv(table, dates); }));
  }
}

// res = svmh_library('residuals', returns, path_draws): a column, d_t / exp(m_t / 2).
void residuals_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) {
    refuse("'residuals' takes the returns and the path draws");
  }
  const arma::vec returns = vector_of(prhs[1], "the returns");
  const arma::mat paths = matrix_of(prhs[2], "the path draws");
  plhs[0] = matrix_array(refusing([&] { return standardised_residuals(returns, {&paths}); }));
}

// [h, returns] = svmh_library('forecast', param_draws, last_h, H, k, seed):
// the forecast stream of svmh --predict and svmh.predict.
void forecast_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 6) {
    refuse("'forecast' takes the parameter draws, the last h of each, H, k and the seed");
  }
  const arma::mat params = matrix_of(prhs[1], "the parameter draws");
  const arma::vec last_h = vector_of(prhs[2], "the last h");
  if (params.n_cols != 3 || last_h.n_elem != params.n_rows) {
    refuse("give the n_keep x 3 parameter draws and the last h of each");
  }
  const int32_t horizon = int32_of(prhs[3], "'H'", 1);
  const double k = scalar_of(prhs[4], "'k'");
  if (!(std::isfinite(k) && k > 0)) {
    refuse("'k' is " + number_text(k) + ", but the chi-square shape must be a finite number > 0");
  }
  const int32_t seed = int32_of(prhs[5], "'seed'", std::numeric_limits<int32_t>::min());
  const forecast_draws f = draw_forecasts(params, last_h, horizon, k, seed);
  plhs[0] = matrix_array(f.h);
  if (nlhs > 1) {
    plhs[1] = matrix_array(f.returns);
  }
}

// [tab, csv] = svmh_library('forecast_table', h, returns, annualize): rows of
// step, vol_mean, vol_q05, vol_q50, vol_q95, return_q05, return_q95; csv as --predict-out.
void forecast_table_operation(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4) {
    refuse("'forecast_table' takes the forecast's draws of h and of the returns, and annualize");
  }
  forecast_draws f{matrix_of(prhs[1], "the draws of h"), matrix_of(prhs[2], "the returns")};
  const double annualize = annualize_of(prhs[3]);
  const forecast_table table = refusing([&] { return forecast_quantiles(f, annualize); });
  std::vector<double> steps;
  for (std::size_t j = 1; j <= table.vol_mean.size(); ++j) {
    steps.push_back(static_cast<double>(j));
  }
  plhs[0] = struct_array({{"step", row_array(steps)},
                          {"vol_mean", row_array(table.vol_mean)},
                          {"vol_q05", row_array(table.vol_q05)},
                          {"vol_q50", row_array(table.vol_q50)},
                          {"vol_q95", row_array(table.vol_q95)},
                          {"return_q05", row_array(table.return_q05)},
                          {"return_q95", row_array(table.return_q95)}});
  if (nlhs > 1) {
    plhs[1] = text_array(forecast_table_csv(table));
  }
}

// c = svmh_library('shared_constants'): a field a constant.
void shared_constants_operation(int, mxArray* plhs[], int nrhs, const mxArray*[]) {
  if (nrhs != 1) {
    refuse("'shared_constants' takes nothing");
  }
  std::vector<std::pair<const char*, mxArray*>> fields;
  for (const shared_constant& c : shared_constants) {
    fields.emplace_back(c.name, mxCreateDoubleScalar(c.value));
  }
  plhs[0] = struct_array(fields);
}

// s = svmh_library('default_settings'): the ten slots' defaults, a row.
void default_settings_operation(int, mxArray* plhs[], int nrhs, const mxArray*[]) {
  if (nrhs != 1) {
    refuse("'default_settings' takes nothing");
  }
  std::vector<double> slots;
  for (int i = 0; i < n_settings; ++i) {
    slots.push_back(settings_table[i].default_value);
  }
  plhs[0] = row_array(slots);
}

// names = svmh_library('choice_names'): the choices of choice_table by name
// (a row of texts), which the fit takes apart from the ten slots.
void choice_names_operation(int, mxArray* plhs[], int nrhs, const mxArray*[]) {
  if (nrhs != 1) {
    refuse("'choice_names' takes nothing");
  }
  std::vector<std::string> names;
  for (const choice_spec& c : choice_table) {
    names.emplace_back(c.name);
  }
  plhs[0] = texts_array(names);
}

// seed = svmh_library('default_forecast_seed', run_seed)
void default_forecast_seed_operation(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    refuse("'default_forecast_seed' takes the seed of the run");
  }
  const int32_t run_seed = int32_of(prhs[1], "the run's seed", std::numeric_limits<int32_t>::min());
  plhs[0] = mxCreateDoubleScalar(default_forecast_seed(run_seed));
}

}  // namespace svmh
