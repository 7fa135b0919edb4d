#ifndef SVMH_SAMPLER_FORECAST_H
#define SVMH_SAMPLER_FORECAST_H

#include <cstdint>

#include <limits>

#include <armadillo>

#include <svmh/returns_model.h>

namespace svmh {

// Draws from the predictive law of the next `horizon` days, one path for each
// stored draw i: h_{T+j} = mu + phi*(h_{T+j-1} - mu) + sigma*eta from that
// draw's phi, mu, sigma and its last h_T, and the demeaned return
// d_{T+j} = s * exp(h_{T+j}/2) * sqrt(X), X ~ chi-square(k), s = -1 or +1 with
// equal chance (exp(y - h) ~ chi-square(k), y = log d^2). The draws come from
// a stream of their own seeded by `seed`, so a forecast never moves the chain.
// Per draw and day, in this order: eta (normal), X (gamma(k/2, scale 2)), the
// sign (a uniform below one half gives -1).
struct forecast_draws {
  arma::mat h;        // n_keep x horizon
  arma::mat returns;  // n_keep x horizon
  // n_keep x horizon, a model on the returns' forecast alone: the mean m of
  // each day's return given the draw's path before it (the return less
  // exp(h/2) sqrt(l) z), which the scores of a forecast need.
  arma::mat mean = {};
};

// Validates nothing (the front ends check the horizon, k and the seed first):
// Armadillo's std::out_of_range where param_draws has fewer than 3 columns
// or last_h fewer elements than param_draws rows, its std::logic_error for a
// horizon < 0 (a size too large), std::bad_alloc for draws that do not fit.
// k <= 0 or NaN gives NaN returns.
[[nodiscard]] forecast_draws draw_forecasts(const arma::mat& param_draws, const arma::vec& last_h,
                                            int32_t horizon, double k, int32_t seed);

// The predictive law of a model on the returns (returns_model.h), one path
// for each stored draw i, from that draw's parameters (the columns of
// returns_parameter_names) and its h_T: for each day the volatility shock
// eta, with leverage rho z + sqrt(1 - rho^2) u for the day before's z (the
// last day's from its own return, its scale under t errors drawn given it),
// then h, then the return m + exp(h/2) sqrt(l) z with l = 1 under normal
// errors and inverse-gamma(nu/2, (nu-2)/2) under t errors, and the mean m
// of a constant, the p previous returns' terms (the forecast's own returns
// once the horizon passes them) and the known regressors' terms, if given:
// a forecast conditional on them.
struct returns_forecast_model {
  return_errors errors = return_errors::normal;
  bool leverage = false;
  int constant_beta = -1;         // the beta_j of the constant; -1: none
  int previous_return_beta = -1;  // the beta_j of the previous return; -1: none
  double last_return = std::numeric_limits<double>::quiet_NaN();  // r_T; NaN: missing
  // An AR(p) mean, p > 1: r_{T-1}, ..., r_{T-p+1}, whose betas follow the
  // previous return's; empty for AR(1).
  arma::vec earlier_returns;
  bool last_day_observed = false;  // r_T was an observation of the model (it had a mean)
  arma::rowvec last_regressors;    // x_T, for the last day's shock under leverage
  // The regressors' known values on the days forecast, a row a day (horizon
  // rows at least), their betas from first_regressor_beta on; -1: none.
  int first_regressor_beta = -1;
  arma::mat future_regressors;
};

// Validates nothing: the caller gives the parameters' columns of the model,
// the last returns under an AR(p) mean, last_regressors as many as the
// betas, and future regressors for every day. Throws as draw_forecasts.
[[nodiscard]] forecast_draws draw_returns_forecasts(const arma::mat& param_draws,
                                                    const arma::vec& last_h, int32_t horizon,
                                                    const returns_forecast_model& model,
                                                    int32_t seed);

}  // namespace svmh

#endif
