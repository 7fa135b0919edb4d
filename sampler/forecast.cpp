#include <svmh/forecast.h>

#include <cmath>

#include "streams.h"

namespace svmh {

forecast_draws draw_forecasts(const arma::mat& param_draws, const arma::vec& last_h,
                              int32_t horizon, double k, int32_t seed) {
  const arma::uword n = param_draws.n_rows;
  const auto H = static_cast<arma::uword>(horizon);
  forecast_draws f{arma::mat(n, H, arma::fill::zeros), arma::mat(n, H, arma::fill::zeros)};
  stream rng = seeded_stream(seed);
  for (arma::uword i = 0; i < n; ++i) {
    const double phi = param_draws(i, 0);
    const double mu = param_draws(i, 1);
    const double sigma = param_draws(i, 2);
    double h = last_h(i);
    for (arma::uword j = 0; j < H; ++j) {
      h = mu + phi * (h - mu) + sigma * draw_normal(rng);
      const double x = draw_gamma(rng, k / 2, 2.0);
      const double sign = draw_uniform(rng) < 0.5 ? -1.0 : 1.0;
      f.h(i, j) = h;
      f.returns(i, j) = sign * std::exp(h / 2) * std::sqrt(x);
    }
  }
  return f;
}

}  // namespace svmh
