#ifndef SVMH_SAMPLER_LEVERAGE_UPDATES_H
#define SVMH_SAMPLER_LEVERAGE_UPDATES_H

// The parameter draws of the models on the returns with leverage. Given the
// path and the z-scores z_t, the days t < T-1 that are observed add
//   -(e_t - rho eta_t)^2 / (2 (1 - rho^2)) - log(1 - rho^2)/2
// to the log-density, e_t = z_t exp(-h_t/2) and eta_t = (h_{t+1} - mu -
// phi (h_t - mu)) / sigma; the AR(1) prior of the path is unchanged. mu,
// sigma and phi keep the AR(1)-only draws as proposals (independence
// proposals for mu and sigma, phi's own proposal for phi) and accept on the
// leverage terms' ratio; rho moves by a random walk on atanh(rho).

#include <cstdint>

#include <armadillo>

#include <svmh/returns_model.h>
#include <svmh/sampler.h>
#include "streams.h"

namespace svmh {

// e_t = z_t exp(-h_t/2) (0 for a zero z-score, NaN on a missing day).
void set_standardised_errors(const arma::vec& z, const arma::vec& h, arma::vec& e);

// The sums over the observed days t < T-1 that rho's conditional needs:
// sum e_t^2, sum e_t eta_t, sum eta_t^2 and their number.
struct leverage_sums {
  double ee = 0, ene = 0, nene = 0;
  double days = 0;
};
leverage_sums sum_leverage_terms(const arma::vec& e, const arma::vec& h, double mu, double phi,
                                 double sigma);

// sum over the observed days t < T-1 of -(e_t - rho eta_t)^2/(2 (1 - rho^2)):
// the part of the log-density that depends on mu, phi and sigma.
double leverage_log_term(const arma::vec& e, const arma::vec& h, double mu, double phi,
                         double sigma, double rho);

// The log-density of rho's conditional in u = atanh(rho), up to a constant:
// the Beta prior of (rho + 1)/2, the Jacobian 1 - rho^2, and the days' terms.
double rho_log_target(double rho, const returns_model& model, const leverage_sums& sums);

// The step of rho's random walk on atanh(rho): 2.4 over the square root of
// the number of leverage terms plus rho_a + rho_b, about 2.4 times the
// conditional's spread in u.
double rho_step(const returns_model& model, double days);

// mu, sigma and phi in that order, each from its AR(1)-only draw accepted on
// the leverage terms' ratio: for mu a normal and a uniform, for sigma a gamma
// and a uniform, for phi its own draws.
void draw_mu_sigma_phi_with_leverage(const sampler_settings& settings, const arma::vec& e,
                                     double rho, model_state& state, stream& chain_rng,
                                     const iteration_hook& poll = {});

// One random-walk step for rho on atanh(rho): a normal and a uniform.
void draw_rho(const returns_model& model, const arma::vec& e, const model_state& state, double& rho,
              stream& chain_rng);

}  // namespace svmh

#endif
