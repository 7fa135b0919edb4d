#include "model_simulation.h"

#include <cmath>

namespace svmh {

namespace {

double draw_beta(stream& rng, double a, double b) {
  const double x = draw_gamma(rng, a, 1.0);
  const double y = draw_gamma(rng, b, 1.0);
  return x / (x + y);
}

}  // namespace

model_parameters draw_from_prior(const sampler_settings& prior, stream& rng) {
  model_parameters p{};
  do {
    p.phi = 2 * draw_beta(rng, prior.phi_a, prior.phi_b) - 1;
  } while (!(p.phi > 0 && p.phi < 1));
  p.mu = prior.mu_mean + std::sqrt(prior.mu_var) * draw_normal(rng);
  p.sigma2 = 1 / draw_gamma(rng, prior.sigma2_shape, 1 / prior.sigma2_rate);
  return p;
}

arma::vec simulate_path(int32_t T, const model_parameters& p, stream& rng) {
  arma::vec h(static_cast<arma::uword>(T));
  const double sigma = std::sqrt(p.sigma2);
  h(0) = p.mu + sigma / std::sqrt(1 - p.phi * p.phi) * draw_normal(rng);
  for (arma::uword t = 1; t < h.n_elem; ++t) {
    h(t) = p.mu + p.phi * (h(t - 1) - p.mu) + sigma * draw_normal(rng);
  }
  return h;
}

arma::vec simulate_observations(const arma::vec& h, double k, stream& rng) {
  arma::vec y(h.n_elem);
  for (arma::uword t = 0; t < h.n_elem; ++t) {
    y(t) = h(t) + std::log(2 * draw_gamma(rng, k / 2, 1.0));
  }
  return y;
}

}  // namespace svmh
