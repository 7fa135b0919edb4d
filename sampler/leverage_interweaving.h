#ifndef SVMH_SAMPLER_LEVERAGE_INTERWEAVING_H
#define SVMH_SAMPLER_LEVERAGE_INTERWEAVING_H

// The second draw of (mu, sigma, phi, rho) with leverage, in a non-centred
// parameterisation of the path. On an observed day t < T-1 the next shock is
//   eta_t = rho e_t + sqrt(1 - rho^2) xi_{t+1},
// with xi_{t+1} a standard normal independent of the day's error e_t; on a
// missing day xi_{t+1} = eta_t, and xi_0 = (h_0 - mu) sqrt(1 - phi^2) / sigma.
// The xi_t are independent standard normals whatever x = (mu, sigma, phi,
// rho), and given them and the z-scores the path is rebuilt day by day,
//   h_0 = mu + sigma xi_0 / sqrt(1 - phi^2),
//   h_{t+1} = mu + phi (h_t - mu) + sigma (rho e_t + sqrt(1 - rho^2) xi_{t+1}),
//   e_t = z_t exp(-h_t/2),
// each day's error fed into the next volatility. As e_t is independent of
// xi and of the days before it, each observed day adds the normal law's
//   -h_t/2 - e_t^2/2
// and the conditional of x given xi is its prior times these terms at the
// rebuilt path. Given h, sigma is pinned down by the path's roughness and
// rho by the shocks' correlation with the errors; given xi, both are held by
// the returns alone, and a change of rho moves the path with it.

#include <cstdint>
#include <optional>

#include <armadillo>

#include <svmh/returns_model.h>
#include <svmh/sampler.h>
#include "phi_interweaving.h"
#include "streams.h"

namespace svmh {

// The prior's log-density at x, up to a constant: that of mu, sigma and phi
// (phi_noncentred_log_prior) and rho's Beta law of (rho + 1)/2. -infinity
// outside sigma > 0, 0 < phi < 1, -1 < rho < 1.
double leverage_noncentred_log_prior(const sampler_settings& s, const returns_model& model,
                                     double mu, double sigma, double phi, double rho);

// The coordinates x = (mu, sigma, phi, rho).
struct leverage_parameters {
  double mu, sigma, phi, rho;
};

// The rebuilt path's days' terms: their sum, its gradient in x, and the
// Gauss-Newton information sum_t c_t J_t J_t' with c_t = e_t^2/2 the terms'
// curvature in h_t and J_t = dh_t/dx, carried along the recursion:
//   J_{t+1} = (phi - sigma rho e_t/2) J_t
//             + (1 - phi, rho e_t + sqrt(1 - rho^2) xi_{t+1}, h_t - mu,
//                sigma (e_t - rho xi_{t+1} / sqrt(1 - rho^2))),
// (phi J_t + (1 - phi, xi_{t+1}, h_t - mu, 0) after a missing day).
struct leverage_noncentred_pass {
  double log_density;
  double gradient[4];
  double information[4][4];  // symmetric
};

// The innovations xi of the path h with errors e at x, into xi[0..T-1].
// Under a given law of h_0 (h0_scale), xi_0 = (h_0 - mu) / (sigma sqrt(h0_scale)).
void set_error_free_innovations(const double* h, const double* e, int32_t T,
                                const leverage_parameters& x, double* xi,
                                const std::optional<double>& h0_scale = {});

// The path rebuilt at x from xi and the z-scores, with its standardised
// errors (NaN on a missing day), into h and e; h_0 = mu + sigma xi_0
// sqrt(h0_scale) under a given law of h_0.
leverage_noncentred_pass rebuild_path_with_leverage(const double* z, const double* xi, int32_t T,
                                                    const leverage_parameters& x, double* h,
                                                    double* e,
                                                    const std::optional<double>& h0_scale = {});

// The step. Its proposal from the current x is the normal law centred one
// Newton step from x for the conditional's log-density, with the Gauss-Newton
// information of the days' terms (their curvature in h_t times dh_t/dx
// squared) plus the priors' curvature where it is positive as precision; the
// reverse proposal from the proposed point enters the acceptance, so the step
// is exact. Four normals and a uniform. `z` holds the z-scores and `e` the
// current path's standardised errors (set_standardised_errors), kept in step
// with h; the workspace's u holds xi, its proposal and proposal_obs the
// rebuilt path and its errors. Returns whether the proposal was accepted.
bool interweave_with_leverage(const arma::vec& z, const sampler_settings& s,
                              const returns_model& model, model_state& state, double& rho,
                              arma::vec& e, stream& chain_rng, phi_noncentred_workspace& ws);

}  // namespace svmh

#endif
