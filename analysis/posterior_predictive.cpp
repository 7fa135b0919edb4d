/*
 * Simulates one new data set for each row of the draws, with a column for each day. Log squares
 * need only the path and k; returns also use the row's parameters, its mean and, under leverage,
 * the next day's shock. Random numbers are taken row by row, so changing the loop order changes
 * the result for a given seed.
 */
#include <svmh/posterior_predictive.h>

#include <cmath>
#include <limits>

#include "draw_parameters.h"
#include "streams.h"

namespace svmh {

// The XOR flips fixed high bits, so the result differs from run_seed and distinct run seeds stay
// distinct.
int32_t predictive_seed(int32_t run_seed) {
  return static_cast<int32_t>(static_cast<uint32_t>(run_seed) ^ 0x5eed0000u);
}

arma::mat replicate_log_squares(const arma::mat& path_draws, double k, int32_t seed) {
  stream rng = seeded_stream(seed);
  arma::mat out(path_draws.n_rows, path_draws.n_cols);
  const bool proper = k > 0;  // Boost's gamma of a shape <= 0 is undefined
  for (arma::uword i = 0; i < path_draws.n_rows; ++i) {
    for (arma::uword t = 0; t < path_draws.n_cols; ++t) {
      out(i, t) = proper ? path_draws(i, t) + std::log(draw_gamma(rng, k * 0.5, 2.0))
                         : std::numeric_limits<double>::quiet_NaN();
    }
  }
  return out;
}

arma::mat replicate_returns(const arma::vec& r, const returns_model& model,
                            const arma::mat& param_draws, const arma::mat& path_draws,
                            int32_t seed) {
  stream rng = seeded_stream(seed);
  const bool t_errors = model.errors == return_errors::student_t;
  arma::mat out(path_draws.n_rows, r.n_elem);
  for (arma::uword i = 0; i < path_draws.n_rows; ++i) {
    const draw_parameters d = parameters_of_draw(param_draws, i, model);
    const double spread = std::sqrt(1 - d.rho * d.rho);
    for (arma::uword t = 0; t < r.n_elem; ++t) {
      // A missing day stays missing and takes no random numbers.
      if (std::isnan(r(t))) {
        out(i, t) = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      // Scaled so that l has mean 1: for nu = 10 it is 4 / g with g of shape 5, and 1 / g has mean
      // 1/4.
      const double l = t_errors ? ((d.nu - 2) * 0.5) / draw_gamma(rng, d.nu * 0.5, 1.0) : 1.0;
      const double u = draw_normal(rng);
      // The last day has no next shock to lean on.
      const bool leans = model.leverage && t + 1 < r.n_elem;
      const double z = leans ? d.rho * next_shock(path_draws, i, t, d) + spread * u : u;
      const double h = path_draws(i, t);
      out(i, t) = draw_mean(param_draws, i, d, model.regressors, t) +
                  std::exp(h * 0.5) * (std::sqrt(l) * z);
    }
  }
  return out;
}

}  // namespace svmh
