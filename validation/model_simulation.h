#ifndef SVMH_VALIDATION_MODEL_SIMULATION_H
#define SVMH_VALIDATION_MODEL_SIMULATION_H

// Draws from the model's prior and from the model itself, for checking that
// the sampler's chain has the model's posterior.

#include <cstdint>
#include <vector>

#include <optional>

#include <armadillo>

#include <svmh/returns_model.h>
#include <svmh/sampler.h>
#include "streams.h"

namespace svmh {

struct model_parameters {
  double phi;
  double mu;
  double sigma2;
  std::optional<double> h0_scale = std::nullopt;  // the law of h_0, as sampler_settings has it
};

// The standard deviation of h_0: sigma / sqrt(1 - phi^2), or sqrt(h0_scale) sigma.
double first_point_sd(const model_parameters& p);

// (phi, mu, sigma2) from the priors of `prior`: (phi+1)/2 Beta(phi_a, phi_b)
// restricted to 0 < phi < 1, mu normal, 1/sigma2 gamma with the given rate
// (or sigma2 Gamma(1/2, rate 1/(2 B)) under that law); a held parameter at
// its value.
model_parameters draw_from_prior(const sampler_settings& prior, stream& rng);

// A path from the stationary autoregression: h_0 from N(mu, sigma2/(1-phi^2)).
arma::vec simulate_path(int32_t T, const model_parameters& p, stream& rng);

// y_t = h_t + log X_t with X_t chi-square with k degrees of freedom.
arma::vec simulate_observations(const arma::vec& h, double k, stream& rng);

// The parts of a model of the returns past the AR(1): nu (Student-t errors),
// the errors' scales l_t, and beta.
struct returns_parameters {
  double nu = 0;
  double rho = 0;  // with leverage
  arma::vec scales;
  arma::vec beta;
};

// nu - 2 exponential with rate nu_rate, each l_t inverse-gamma(nu/2, (nu-2)/2)
// (all 1 under normal errors), with leverage (rho + 1)/2 Beta(rho_a, rho_b),
// each beta_j normal: T scales.
// nu and rho at their values where `held` holds them.
returns_parameters draw_returns_prior(const returns_model& model, int32_t T, stream& rng,
                                      const held_parameters& held = {});

// l_t given nu, from its prior.
void draw_scales_from_prior(const returns_model& model, returns_parameters& p, stream& rng);

// r_t = x_t' beta + exp(h_t/2) sqrt(l_t) z_t given the path, z_t standard
// normal, or with leverage N(rho eta_t, 1 - rho^2) for t < T-1 with eta_t the
// path's next shock under `ar`; NaN on the days listed in `missing`.
arma::vec simulate_returns(const arma::vec& h, const model_parameters& ar,
                           const returns_model& model, const returns_parameters& p,
                           const std::vector<arma::uword>& missing, stream& rng, int lags = 0);

// The path and the returns together, forwards in time: h_0 from the
// stationary law, then each day a shock eta_t and z_t = rho eta_t +
// sqrt(1 - rho^2) u_t (u_t, eta_t independent standard normals; rho = 0
// without leverage), h_{t+1} = mu + phi (h_t - mu) + sigma eta_t; the last
// day's z_{T-1} standard normal. The returns as simulate_returns makes them.
struct path_and_returns {
  arma::vec h, r;
};
path_and_returns simulate_path_and_returns(int32_t T, const model_parameters& ar,
                                           const returns_model& model, const returns_parameters& p,
                                           const std::vector<arma::uword>& missing, stream& rng,
                                           int lags = 0);

// An AR(p) mean (p = lags > 0): the model's first 1 + p columns are the
// constant and the p previous returns, whose values the returns themselves
// give. The first p days hold fixed returns of no law of the state's (the
// model sees them as lags alone), each later day's mean beta_0 + beta_1
// r_{t-1} + ... + beta_p r_{t-p} + the further columns' terms. `r` is made
// from the front: simulate_returns and simulate_path_and_returns take
// `lags` for that; then the series and the model the sampler gets are the
// library's design of them (returns_design.h).
struct lagged_series {
  arma::vec r;          // the series, the days without p previous returns missing
  returns_model model;  // with the design's columns
};
lagged_series lagged_design(const arma::vec& r, const returns_model& model, int lags);

// The fixed return of day t < p of an AR(p) mean's series.
double presample_return(arma::uword t);

}  // namespace svmh

#endif
