#ifndef SVMH_POSTERIOR_PREDICTIVE_H
#define SVMH_POSTERIOR_PREDICTIVE_H

// A replicated series from each stored draw: the observation of every day
// drawn again from that draw's path and parameters, for posterior predictive
// checks. The draws come from a stream of their own seeded by `seed`, so a
// replicate never moves a chain. The stream runs through the draws in their
// rows' order and, within a draw, through the days in order: an n x T matrix.

#include <cstdint>

#include <armadillo>

#include <svmh/returns_model.h>

namespace svmh {

// The seed of the replicates' stream from the seed of the run's first chain:
// run_seed with the bits 0x5eed0000 flipped, which differs from it by a
// multiple of 2^16 and so from every chain's seed (run_seed + 0 .. 63) and
// from the forecast's (~run_seed).
[[nodiscard]] int32_t predictive_seed(int32_t run_seed);

// The model on y: y_rep_t = h_t + log X, X ~ chi-square(k) (a gamma(k/2,
// scale 2) variate a day). path_draws n x T. Validates nothing: k <= 0 or
// NaN gives NaN.
[[nodiscard]] arma::mat replicate_log_squares(const arma::mat& path_draws, double k, int32_t seed);

// A model on the returns, r and model as the design makes them (NaN on a
// day without a return or a mean), param_draws with the columns of
// returns_parameter_names(model): r_rep_t = x_t' beta + exp(h_t/2) sqrt(l_t) z_t,
// l_t = 1 under normal errors and inverse-gamma(nu/2, (nu - 2)/2) under t
// errors (drawn first: a gamma(nu/2) variate), z_t = rho eta_t + sqrt(1 - rho^2) u_t
// with leverage before the last day (eta_t the draw's next shock), else
// z_t = u_t, u_t standard normal (drawn second). The regressors x_t are the
// design's (an AR(1) mean's the observed previous return). A missing day of r
// is NaN and takes no variate. Validates nothing, as returns_log_likelihood.
[[nodiscard]] arma::mat replicate_returns(const arma::vec& r, const returns_model& model,
                                          const arma::mat& param_draws, const arma::mat& path_draws,
                                          int32_t seed);

}  // namespace svmh

#endif
