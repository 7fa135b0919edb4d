#ifndef SVMH_RETURNS_DESIGN_H
#define SVMH_RETURNS_DESIGN_H

// A model on the returns as the front ends ask for it, by name: the tails of
// the errors, the leverage effect, the mean (none, a constant, an AR(1) term)
// and a table of regressors; and the series and regressor matrix the sampler
// takes from it (returns_model.h).

#include <string>
#include <vector>

#include <armadillo>

#include <svmh/forecast.h>
#include <svmh/returns.h>
#include <svmh/returns_model.h>

namespace svmh {

enum class return_mean { none, constant, ar1 };

// What a front end asks for; `asked` says whether any of it was given, which
// chooses the model on the returns over the model on y.
struct returns_choice {
  bool asked = false;
  return_errors tails = return_errors::normal;
  bool leverage = false;
  return_mean mean = return_mean::none;
  arma::mat regressors;                      // T x q, the table's columns; none: no columns
  std::vector<std::string> regressor_names;  // one a column
};

// "normal" or "t"; "none", "constant" or "ar1". Throw refusal
// ("svmh:badModel") naming the option `what` and the words it takes.
[[nodiscard]] return_errors tails_named(const std::string& name, const std::string& what);
[[nodiscard]] return_mean mean_named(const std::string& name, const std::string& what);
[[nodiscard]] const char* tails_name(return_errors tails);
[[nodiscard]] const char* mean_name(return_mean mean);

// The sampler's inputs for returns r_1..r_T (NaN on a missing day):
struct returns_design {
  arma::vec returns;  // r, with the days that have no mean made missing
  returns_model model;
  // What each beta_j multiplies: "constant", "previous return", or the
  // regressor's name.
  std::vector<std::string> beta_terms;
  double last_return = 0;  // r_T as given, NaN when missing
};

// The columns of the regressor matrix: a constant first (mean constant or
// ar1), then the previous return (ar1), then the table's columns in order.
// Under ar1 the first day and each day after a missing one have no previous
// return, so no mean: they become missing days. Throws refusal:
// "svmh:badRegressors" for regressors with a row count other than T or a
// non-finite value, for a constant column beside the model's constant (or
// two constant columns), which beta could not tell apart, and, over the days
// with a return, for a column whose squares overflow, a column that is a
// combination of those before it (a multiple of one, say), and, with more
// such days than columns, columns that give every return exactly (the
// returns as their own regressor);
// "svmh:shortSeries" when fewer than two days keep a return.
[[nodiscard]] returns_design make_returns_design(const arma::vec& returns,
                                                 const returns_choice& choice);

// The parameters' names as the draws' columns have them (phi, mu, sigma, nu,
// rho, beta_0, ...), with what each beta multiplies: "beta_1 (previous
// return)". Throws only std::bad_alloc.
[[nodiscard]] std::vector<std::string> described_parameter_names(const returns_design& design);

// What the forecast of the design's model needs (forecast.h): its errors,
// leverage, the betas of the constant and of the previous return, and the
// last day's return and regressors. Throws refusal ("svmh:badModel")
// for a mean with regressors of the user's, whose future is unknown, and for
// an AR(1) mean whose last return is missing.
[[nodiscard]] returns_forecast_model forecast_model_of(const returns_design& design,
                                                       const returns_choice& choice);

// Whether the design's last day leaves its model a forecast: not an AR(1)
// mean whose last return is missing (it has no previous return to forecast
// from). What forecast_model_of refuses, known before any sampling.
[[nodiscard]] bool can_forecast(const returns_design& design, const returns_choice& choice);

}  // namespace svmh

#endif
