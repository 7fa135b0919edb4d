#ifndef SVMH_SAMPLER_RETURNS_UPDATES_H
#define SVMH_SAMPLER_RETURNS_UPDATES_H

// The draws the models on the returns add to the block kernel's: nu with the
// scales of the errors, and beta. Under Student-t errors e_t = sqrt(l_t) z_t
// with z_t standard normal and l_t inverse-gamma((nu)/2, (nu - 2)/2), whose
// mean is 1: given the scales l_t the returns are normal, and the path sees
// z-scores d_t / sqrt(l_t) of the deviations d_t = r_t - x_t' beta.

#include <cstdint>

#include <armadillo>

#include <svmh/returns_model.h>
#include "streams.h"

namespace svmh {

struct returns_state {
  double nu = 0;
  arma::vec beta;        // one a regressor
  arma::vec scales;      // l_t: 1 under normal errors
  arma::vec deviations;  // d_t = r_t - x_t' beta, NaN on a missing day
  arma::vec z;           // d_t / sqrt(l_t): the observations the path sees
  // With leverage: rho, and for each day the mean rho eta_t of its z_t given
  // the next shock (0 on the last day, which has none), set by
  // set_leverage_means after the draws that move the path, mu, phi, sigma or rho.
  double rho = 0;
  arma::vec leverage_means;
  arma::vec errors;        // with leverage, d_t exp(-h_t/2) for the scales' and nu's draws
  arma::vec moved_scales;  // with leverage, the scales nu's step proposes
  arma::mat precision;     // beta's draw: its conditional precision, then its factor
  arma::vec beta_work;
};

inline bool is_observed(double r) {
  return !std::isnan(r);
}

// The state at the model's starting values: nu_init, beta_mean, l_t = 1.
returns_state make_returns_state(const arma::vec& r, const returns_model& model);

// d_t and z_t anew from beta and the scales.
void set_deviations(const arma::vec& r, const returns_model& model, returns_state& state);

// log f(e) of the unit-variance Student-t with nu degrees of freedom is this
// normaliser, lgamma((nu+1)/2) - lgamma(nu/2) - log(pi (nu-2))/2, less
// (nu+1)/2 log(1 + e^2/(nu-2)).
double unit_t_normaliser(double nu);

// The variance 1 - rho^2 of day t's z_t given the next shock (1 on the last day).
inline double leverage_variance(const returns_state& state, arma::uword t) {
  return t + 1 < state.z.n_elem ? 1 - state.rho * state.rho : 1.0;
}

// The step of nu's random walks on log(nu - 2).
constexpr double nu_step = 0.5;

// One Metropolis step for nu given the path and beta, the scales integrated
// out: a random walk on log(nu - 2), target the prior times the t densities
// of e_t = d_t exp(-h_t/2) over the observed days. Returns whether the
// proposal was accepted.
bool draw_nu(const returns_model& model, const arma::vec& h, returns_state& state, stream& rng);

// The scales given nu, the path and beta: l_t = ((nu - 2) + e_t^2)/2 / G,
// G gamma((nu + 1)/2, 1), on each observed day.
void draw_scales(const arma::vec& h, returns_state& state, stream& rng);

// beta given the path and the scales: normal, the prior's precision plus the
// regressors' cross-products weighted by exp(-h_t)/l_t over the observed days.
// With leverage r_t - x_t' beta = exp(h_t/2) sqrt(l_t) (m_t + sqrt(v_t) u_t),
// u_t standard normal: the responses are r_t - exp(h_t/2) sqrt(l_t) m_t and
// the weights exp(-h_t)/(l_t v_t).
void draw_beta(const arma::vec& r, const returns_model& model, const arma::vec& h,
               returns_state& state, stream& rng);

// The same step for the regressors X and beta's prior, with leverage or
// without: what draw_beta reads of a model.
struct beta_prior {
  double mean, var;
};
void draw_beta(const arma::vec& r, const arma::mat& X, const beta_prior& prior, bool leverage,
               const arma::vec& h, returns_state& state, stream& rng);

}  // namespace svmh

#endif
