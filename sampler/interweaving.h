#ifndef SVMH_SAMPLER_INTERWEAVING_H
#define SVMH_SAMPLER_INTERWEAVING_H

// The block kernel's second draw of mu and sigma, in the non-centred
// parameterisation: after their centred draws given h, the path is held fixed
// in its standardised form eta_t = (h_t - mu) / sigma, whose law does not
// involve mu or sigma, and (mu, sigma) get a Metropolis-Hastings step from
// their conditional given eta and y; the path is then h_t = mu + sigma*eta_t.
// Alternating the two parameterisations (interweaving) removes most of the
// dependence between sigma and the path that slows the centred draws alone.

#include <vector>

#include <armadillo>

#include <svmh/sampler.h>
#include "observation_models.h"
#include "streams.h"
#include "worker_pool.h"

namespace svmh {

// Newton's method for the mode of (mu, sigma) stops once the squared Newton
// decrement falls below this, or after noncentred_newton_step_limit steps.
constexpr double noncentred_newton_tolerance = 1e-6;
constexpr int noncentred_newton_step_limit = 30;

struct noncentred_workspace {
  std::vector<double> eta, proposal, proposal_obs;
  std::vector<double> partials;    // the sums of the series' chunks (chunked_sums.h)
  worker_pool* workers = nullptr;  // the run's, which share out the passes over the series
};

// With `workers`, the passes over the series are shared out among them, with
// the same results as on one thread.
noncentred_workspace make_noncentred_workspace(int32_t T, worker_pool* workers = nullptr);

// The log-density of the conditional law of (mu, sigma) given eta and y, up
// to a constant, with the observation terms' sum given: the normal prior of
// mu and the law of sigma when 1/sigma^2 is gamma(shape, rate), whose density
// in sigma carries the Jacobian 2 sigma^-3 of sigma -> 1/sigma^2:
// -(2 shape + 1) log(sigma) - rate / sigma^2.
double noncentred_log_prior(const sampler_settings& s, double mu, double sigma);

// The step: an independence proposal from the normal law at the mode's
// estimate with the negative Hessian there as precision (made positive
// definite where the prior of sigma is not concave). Draws two normals and one
// uniform. `current_obs` holds the observation term of every h_t and is kept
// in step with h.
void interweave_mu_sigma(const arma::vec& y, const sampler_settings& s, model_state& state,
                         stream& chain_rng, std::vector<double>& current_obs,
                         noncentred_workspace& ws);

// The same step on the returns themselves, r_t at returns.r[t] for t < T
// (s.k unused); its mode search starts from the least-squares line of
// log r_t^2 on eta_t.
void interweave_mu_sigma(const normal_return_observations& returns, int32_t T,
                         const sampler_settings& s, model_state& state, stream& chain_rng,
                         std::vector<double>& current_obs, noncentred_workspace& ws);

}  // namespace svmh

#endif
