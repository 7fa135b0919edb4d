#ifndef SVMH_SAMPLER_FORECAST_H
#define SVMH_SAMPLER_FORECAST_H

#include <cstdint>

#include <armadillo>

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
};

// Validates nothing (the front ends check the horizon, k and the seed first):
// Armadillo's std::out_of_range where param_draws has fewer than 3 columns
// or last_h fewer elements than param_draws rows, its std::logic_error for a
// horizon < 0 (a size too large), std::bad_alloc for draws that do not fit.
// k <= 0 or NaN gives NaN returns.
[[nodiscard]] forecast_draws draw_forecasts(const arma::mat& param_draws, const arma::vec& last_h,
                                            int32_t horizon, double k, int32_t seed);

}  // namespace svmh

#endif
