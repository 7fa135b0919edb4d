#ifndef SVMH_RETURNS_DESIGN_H
#define SVMH_RETURNS_DESIGN_H

// A model on the returns (model_spec.h) made into what the sampler takes
// (returns_model.h): the series with the days that have no mean made
// missing, and the regressor matrix.

#include <string>
#include <vector>

#include <armadillo>

#include <svmh/forecast.h>
#include <svmh/model_spec.h>
#include <svmh/returns.h>
#include <svmh/returns_model.h>

namespace svmh {

// The sampler's inputs for returns r_1..r_T (NaN on a missing day):
struct returns_design {
  arma::vec returns;  // r, with the days that have no mean made missing
  returns_model model;
  // What each beta_j multiplies: "constant", "previous return", "return 2
  // days back", ..., or the regressor's name.
  std::vector<std::string> beta_terms;
  double last_return = 0;     // r_T as given, NaN when missing
  arma::vec earlier_returns;  // AR(p): r_{T-1} .. r_{T-p+1} as given (NaN: missing or none)
};

// What beta_j multiplies for the return `lag` days before the day's:
// "previous return", "return 2 days back", ... Throws only std::bad_alloc.
[[nodiscard]] std::string lag_term(int lag);

// The columns of the regressor matrix: a constant first (mean constant or
// arP), then the previous return, the return 2 days back, ... up to p days
// back (arP), then the table's columns in order. Under arP the first p days
// and each day with a missing return among its p before have no mean: they
// become missing days. Throws refusal:
// "svmh:badRegressors" for regressors with a row count other than T or a
// non-finite value, for a constant column beside the model's constant (or
// two constant columns), which beta could not tell apart, and, over the days
// with a return, for a column whose squares overflow, a column that is a
// combination of those before it (a multiple of one, say), and, with more
// such days than columns, columns that give every return exactly (the
// returns as their own regressor);
// "svmh:shortSeries" when fewer than two days keep a return.
[[nodiscard]] returns_design make_returns_design(const arma::vec& returns,
                                                 const model_spec& choice);

// The parameters' names as the draws' columns have them (phi, mu, sigma, nu,
// rho, beta_0, ...), with what each beta multiplies: "beta_1 (previous
// return)". Throws only std::bad_alloc.
[[nodiscard]] std::vector<std::string> described_parameter_names(const returns_design& design);

// The line a summary ends with for a model with a mean: "the mean x_t'
// beta: beta_0 constant, beta_1 previous return\n", what each beta
// multiplies (control characters escaped); "" for no terms. Throws only
// std::bad_alloc.
[[nodiscard]] std::string mean_terms_line(const std::vector<std::string>& beta_terms);

// What the forecast of the design's model needs (forecast.h): its errors,
// leverage, the betas of the constant, of the previous returns and of the
// regressors, the last p returns and the last day's regressors, and
// `future` (a row a day forecast, a column a regressor: the regressors'
// known values, which the forecast is then conditional on). Throws refusal
// ("svmh:badModel") for a mean with regressors of the user's without their
// future values (or future values without regressors), and for an AR(p)
// mean one of whose last p returns is missing.
[[nodiscard]] returns_forecast_model forecast_model_of(const returns_design& design,
                                                       const model_spec& choice,
                                                       const arma::mat& future = {});

// Whether the design's last days leave its model a forecast: not an AR(p)
// mean with a missing return among the last p (it has no previous returns
// to forecast from). What forecast_model_of refuses, known before any
// sampling.
[[nodiscard]] bool can_forecast(const returns_design& design, const model_spec& choice);

// Why can_forecast says no: "the last return is missing, so an AR(1) mean
// ...". Throws only std::bad_alloc.
[[nodiscard]] std::string unforecastable_reason(const model_spec& choice);

}  // namespace svmh

#endif
