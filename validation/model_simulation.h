#ifndef SVMH_VALIDATION_MODEL_SIMULATION_H
#define SVMH_VALIDATION_MODEL_SIMULATION_H

// Draws from the model's prior and from the model itself, for checking that
// the sampler's chain has the model's posterior.

#include <cstdint>

#include <armadillo>

#include <svmh/sampler.h>
#include "streams.h"

namespace svmh {

struct model_parameters {
  double phi;
  double mu;
  double sigma2;
};

// (phi, mu, sigma2) from the priors of `prior`: (phi+1)/2 Beta(phi_a, phi_b)
// restricted to 0 < phi < 1, mu normal, 1/sigma2 gamma with the given rate.
model_parameters draw_from_prior(const sampler_settings& prior, stream& rng);

// A path from the stationary autoregression: h_0 from N(mu, sigma2/(1-phi^2)).
arma::vec simulate_path(int32_t T, const model_parameters& p, stream& rng);

// y_t = h_t + log X_t with X_t chi-square with k degrees of freedom.
arma::vec simulate_observations(const arma::vec& h, double k, stream& rng);

}  // namespace svmh

#endif
