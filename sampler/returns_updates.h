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
  arma::mat precision;  // beta's draw: its conditional precision, then its factor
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

// rho eta_t for t < T-1, 0 for the last day, from the path and (mu, phi, sigma).
void set_leverage_means(const model_state& state, returns_state& rs);

// One Metropolis step for nu given the path and beta, the scales integrated
// out: a random walk on log(nu - 2), target the prior times the t densities
// of e_t = d_t exp(-h_t/2) over the observed days.
void draw_nu(const returns_model& model, const arma::vec& h, returns_state& state, stream& rng);

// The same step with leverage, where the scales cannot be integrated out in
// closed form: the target is the prior times the inverse-gamma densities of
// the scales of the observed days (those of the missing days, which nothing
// else sees, are integrated out).
void draw_nu_given_scales(const returns_model& model, returns_state& state, stream& rng);

// A second step for nu with leverage, in which the scales of the observed
// days move with it: each l_t = (nu - 2)/2 / G_t is held at its quantile
// under nu (G_t gamma(nu/2, 1)), whose law does not involve nu, and nu gets a
// random-walk step on log(nu - 2) with target the prior times the normal
// densities of e_t = sqrt(l_t(nu)) z_t, z_t ~ N(m_t, v_t). Given the scales
// alone nu moves slowly, as they pin it down; this step does not have that
// dependence. A normal and a uniform.
void draw_nu_with_scales(const returns_model& model, const arma::vec& h, returns_state& state,
                         stream& rng);

// The scales given nu, the path and beta: l_t = ((nu - 2) + e_t^2)/2 / G,
// G gamma((nu + 1)/2, 1), on each observed day.
void draw_scales(const arma::vec& h, returns_state& state, stream& rng);

// The same with leverage: e_t = sqrt(l_t) z_t with z_t ~ N(m_t, v_t), m_t and
// v_t those of set_leverage_means and leverage_variance, so that l_t's
// conditional is proportional to the inverse-gamma law
// IG((nu + 1)/2, ((nu - 2) + e_t^2/v_t)/2) times exp(e_t m_t / (v_t sqrt(l_t))).
// One independence step a day from that inverse-gamma law, accepted on the
// second factor: a gamma and a uniform per observed day.
void draw_scales_with_leverage(const arma::vec& h, returns_state& state, stream& rng);

// beta given the path and the scales: normal, the prior's precision plus the
// regressors' cross-products weighted by exp(-h_t)/l_t over the observed days.
// With leverage r_t - x_t' beta = exp(h_t/2) sqrt(l_t) (m_t + sqrt(v_t) u_t),
// u_t standard normal: the responses are r_t - exp(h_t/2) sqrt(l_t) m_t and
// the weights exp(-h_t)/(l_t v_t).
void draw_beta(const arma::vec& r, const returns_model& model, const arma::vec& h,
               returns_state& state, stream& rng);

}  // namespace svmh

#endif
