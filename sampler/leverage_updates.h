#ifndef SVMH_SAMPLER_LEVERAGE_UPDATES_H
#define SVMH_SAMPLER_LEVERAGE_UPDATES_H

// The centred parameter draws of the models on the returns with leverage.
// Given the path and the standardised errors e_t = z_t exp(-h_t/2), the
// shock of day t and the next volatility shock are a normal pair with
// correlation rho, so on an observed day t < T-1
//   h_{t+1} | h_t, e_t ~ N(mu + phi (h_t - mu) + psi e_t, omega2),
//   psi = sigma rho,  omega2 = sigma^2 (1 - rho^2),
// while a missing day leaves h_{t+1} | h_t ~ N(mu + phi (h_t - mu), sigma^2),
// and h_0 ~ N(mu, sigma^2 / (1 - phi^2)). (The law of e_t itself, standard
// normal, holds no parameter.) Given mu the path is a linear regression of
// h_{t+1} - mu on (h_t - mu, e_t): (phi, sigma, rho) are proposed jointly
// from that regression's normal-inverse-gamma posterior and accepted on the
// exact conditional; then mu is drawn from its normal conditional.

#include <cstdint>
#include <vector>

#include <armadillo>

#include <svmh/returns_model.h>
#include <svmh/sampler.h>
#include "streams.h"
#include "worker_pool.h"

namespace svmh {

// e_t = z_t exp(-h_t/2) (0 for a zero z-score, NaN on a missing day).
void set_standardised_errors(const arma::vec& z, const arma::vec& h, arma::vec& e);

// The sums over the transitions t = 0..T-2 that the centred draws need, in
// the deviations a_t = h_t - centre: on the observed days (e_t finite) the
// count and the sums of a_{t+1}^2, a_{t+1} a_t, a_{t+1} e_t, a_t^2, a_t e_t,
// e_t^2, a_{t+1}, a_t and e_t; on the missing days the count and the sums of
// a_{t+1}^2, a_{t+1} a_t, a_t^2, a_{t+1} and a_t; and a_0.
struct leverage_transition_sums {
  double centre = 0;
  double n = 0, yy = 0, y1 = 0, ye = 0, x11 = 0, x1e = 0, ee = 0, y = 0, x1 = 0, e = 0;
  double m = 0, m_yy = 0, m_y1 = 0, m_11 = 0, m_y = 0, m_1 = 0;
  double first = 0;
};

// The sums, shared out among `workers` in fixed chunks (chunked_sums.h), the
// same on any number of them; `partials` is room of the caller's.
leverage_transition_sums sum_leverage_transitions(const arma::vec& h, const arma::vec& e,
                                                  double centre, worker_pool* workers,
                                                  std::vector<double>& partials);

// The log-density of the conditional of (phi, sigma, rho) given the sums'
// path at mu = sums.centre, up to a constant: the priors (phi's Beta law cut
// to (0, 1), sigma's from sigma^2's law (sampler_settings), rho's Beta law of
// (rho + 1)/2), h_0's stationary law and the transitions' normal laws.
// -infinity outside 0 < phi < 1, sigma > 0, -1 < rho < 1.
double leverage_centred_log_target(const sampler_settings& settings, const returns_model& model,
                                   const leverage_transition_sums& sums, double phi, double sigma,
                                   double rho);

// One independence Metropolis-Hastings step for (phi, sigma, rho) given mu
// and the path whose sums these are (centre = mu). The proposal is the
// posterior of the regression of h_{t+1} - mu on (h_t - mu, e_t) over every
// transition (a missing day's e_t as 0) under the conjugate prior
// (phi, psi) | omega2 ~ N((m_phi, 0), omega2 diag(v_phi / s_0, v_rho)),
// omega2 ~ IG(shape, rate), with m_phi and v_phi the mean and variance of
// phi's Beta law, v_rho rho's variance and s_0 = rate / (shape + 1) the prior's
// mode of sigma^2: omega2 from its inverse-gamma law, then (phi, psi). The
// map to (phi, sigma, rho) has Jacobian 2 sigma^2. A gamma, two normals and a
// uniform. Returns whether the proposal was accepted (false when none is made).
// When any of phi, sigma and rho is held, the free ones are drawn one at a
// time by slice sampling from the same conditional instead (returns true
// then, unless all three are held).
bool draw_phi_sigma_rho_with_leverage(const sampler_settings& settings, const returns_model& model,
                                      const leverage_transition_sums& sums, model_state& state,
                                      double& rho, stream& chain_rng);

// mu from its normal conditional given (phi, sigma, rho) and the path whose
// sums these are: the prior, h_0's law and every transition's. One normal.
void draw_mu_with_leverage(const sampler_settings& settings, const leverage_transition_sums& sums,
                           model_state& state, double rho, stream& chain_rng);

}  // namespace svmh

#endif
