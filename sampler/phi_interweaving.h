#ifndef SVMH_SAMPLER_PHI_INTERWEAVING_H
#define SVMH_SAMPLER_PHI_INTERWEAVING_H

// The block kernel's second draw of phi, with mu and sigma, in the
// non-centred parameterisation of the whole autoregression: after phi's
// centred draw given h, the path is held fixed as its standardised
// innovations
//   u_0 = (h_0 - mu) sqrt(1 - phi^2) / sigma,
//   u_t = (h_t - mu - phi (h_{t-1} - mu)) / sigma,   t >= 1,
// which are independent standard normals whatever (mu, sigma, phi), and
// x = (mu, sigma, phi) gets a Metropolis-Hastings step from its conditional
// given u and y; the path is then rebuilt by the recursion
//   h_t = mu + sigma w_t,  w_0 = u_0 / sqrt(1 - phi^2),  w_t = phi w_{t-1} + u_t.
// In these coordinates the law of the path carries no factor of the
// parameters (that of h, sqrt(1 - phi^2) / sigma^T times the normals' density,
// is the Jacobian of h -> u), so the conditional's log-density is the
// parameters' prior plus the observation terms of the rebuilt path.
// Given h, phi is pinned down by the path's autocorrelation; given u it is
// only held by the observations, which leave phi and sigma free to move
// together along the ridge of the path's stationary variance.

#include <cstdint>
#include <vector>

#include <armadillo>

#include <svmh/sampler.h>
#include "innovation_recursion.h"
#include "observation_models.h"
#include "streams.h"
#include "worker_pool.h"

namespace svmh {

struct phi_noncentred_workspace {
  std::vector<double> u, proposal, proposal_obs;
  std::vector<double> partials;  // the sums of the series' chunks (chunked_sums.h)
  // The recursion's state at each chunk's last point.
  std::vector<innovation_state> chunk_ends;
  worker_pool* workers = nullptr;  // the run's, which share out the passes over the series
};

// With `workers`, the passes over the series are shared out among them, with
// the same results as on one thread.
phi_noncentred_workspace make_phi_noncentred_workspace(int32_t T, worker_pool* workers = nullptr);

// The log-density of the prior of (mu, sigma, phi), up to a constant, as the
// centred steps use it: the normal law of mu, the law of sigma when
// 1/sigma^2 is gamma(shape, rate), -(2 shape + 1) log(sigma) - rate / sigma^2,
// and the Beta(phi_a, phi_b) law of (phi + 1)/2, cut to 0 < phi < 1:
// (phi_a - 1) log(1 + phi) + (phi_b - 1) log(1 - phi). -infinity outside
// sigma > 0, 0 < phi < 1.
double phi_noncentred_log_prior(const sampler_settings& s, double mu, double sigma, double phi);

// The step. Its proposal from the current x is the normal law centred at the
// end of one Newton step from x for the conditional's log-density, with the
// negative Hessian at x as precision (its Gauss-Newton part where the Hessian
// is not positive definite); the reverse proposal, the same law from the
// proposed point, enters the acceptance, so the step is exact whatever the
// Newton step's quality. Draws three normals and one uniform. `current_obs`
// holds the observation term of every h_t and is kept in step with h.
// Returns whether the proposal was accepted.
bool interweave_phi(const arma::vec& y, const sampler_settings& s, model_state& state,
                    stream& chain_rng, std::vector<double>& current_obs,
                    phi_noncentred_workspace& ws);

// The same step on the returns themselves, r_t at returns.r[t] for t < T (s.k
// unused).
bool interweave_phi(const normal_return_observations& returns, int32_t T, const sampler_settings& s,
                    model_state& state, stream& chain_rng, std::vector<double>& current_obs,
                    phi_noncentred_workspace& ws);

}  // namespace svmh

#endif
