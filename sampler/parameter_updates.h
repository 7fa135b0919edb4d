#ifndef SVMH_SAMPLER_PARAMETER_UPDATES_H
#define SVMH_SAMPLER_PARAMETER_UPDATES_H

#include <cstdint>
#include <optional>
#include <vector>

#include <svmh/sampler.h>
#include "streams.h"
#include "worker_pool.h"

namespace svmh {

// The three parameter steps of an iteration, called in this order after the
// path sweep. Each reads h (never changes it) and sees what the steps before
// it wrote. T is the series length, the loops' count and the formulas' number.

// mu from its normal conditional law; uses phi and sigma from the iteration's start.
// h0_scale is the law of h_0 (sampler_settings), here and in the steps below.
void draw_mu(model_state& state, int32_t T, double mu_mean, double mu_var, stream& chain_rng,
             const std::optional<double>& h0_scale = {});
// The same with S1, the sum of h_{t+1} - phi h_t over t < T-1, given.
void draw_mu(model_state& state, int32_t T, double mu_mean, double mu_var, double S1,
             stream& chain_rng, const std::optional<double>& h0_scale = {});

// The sums over the path that the sigma and phi steps need, with d_t = h_t - mu,
// each added in increasing t: SS of (d_t - d_{t-1}*phi)^2 for t >= 1, Q0 of
// d_t^2 for all t, Q1 of d_{t-1}*d_t. Both steps take them from one pass made
// after mu's step, while phi is still the iteration's old value.
struct path_deviation_sums {
  double SS;
  double Q0;
  double Q1;
};

path_deviation_sums sum_path_deviations(const arma::vec& h, int32_t T, double mu, double phi);

// The same sums, and mu's S1, over a long path shared out among `workers` in
// fixed chunks (chunked_sums.h): the same results on any number of them, and
// those of the plain loops for a path of one chunk. `partials` is room of the
// caller's.
path_deviation_sums sum_path_deviations(const arma::vec& h, int32_t T, double mu, double phi,
                                        worker_pool* workers, std::vector<double>& partials);
double sum_mu_innovations(const arma::vec& h, int32_t T, double phi, worker_pool* workers,
                          std::vector<double>& partials);

// 1/sigma2 from its gamma conditional law; sets sigma = 1/sqrt(g) and sigma2 = sigma*sigma.
void draw_sigma(model_state& state, int32_t T, double sigma2_shape, double sigma2_rate,
                const path_deviation_sums& sums, stream& chain_rng,
                const std::optional<double>& h0_scale = {});
// The same with the sums taken here.
void draw_sigma(model_state& state, int32_t T, double sigma2_shape, double sigma2_rate,
                stream& chain_rng, const std::optional<double>& h0_scale = {});

// sigma2 under its gamma law Gamma(1/2, rate 1/(2 B)): an independence
// Metropolis-Hastings step. The path's density times the prior's sigma2^(-1/2)
// is the inverse-gamma law IG(T/2 - 1/2, SS/2 + (1 - phi^2) d_0^2 / 2), the
// proposal; what is left of the prior, exp(-sigma2 / (2 B)), is the
// acceptance ratio. One gamma and one uniform. Returns whether the proposal
// was accepted; sets sigma and sigma2 as draw_sigma does.
bool draw_sigma_gamma_prior(model_state& state, int32_t T, double B,
                            const path_deviation_sums& sums, stream& chain_rng,
                            const std::optional<double>& h0_scale = {});

// sigma's step under the settings' law of sigma2; none when sigma is held.
void draw_sigma_step(const sampler_settings& settings, model_state& state, int32_t T,
                     const path_deviation_sums& sums, stream& chain_rng);

// sigma = sqrt(sigma2) at an iteration's start, or the held sigma itself
// (the square root of its square may differ from it in the last bit).
void set_iteration_sigma(const sampler_settings& settings, model_state& state);

// The state at the held values (the start of a run). Throws nothing.
void hold_parameters(const held_parameters& held, model_state& state);

// Bound on consecutive proposals for phi outside (0, 1) before draw_phi gives up.
constexpr int64_t phi_proposal_limit = 100000000;

// A Metropolis-Hastings step for phi with a normal proposal at the least-squares
// estimate of the autoregression, redrawn until it lies in (0, 1). Throws
// svmh::run_error ("svmh:phiProposalsExhausted") after phi_proposal_limit
// consecutive proposals outside. `poll` is called every million proposals of that search (about
// 20 ms), so that a host can notice an interrupt during it. Returns whether
// the proposal was accepted. Under a given law of h_0 (h0_scale) that law
// holds no phi, and the acceptance is phi's prior alone.
bool draw_phi(model_state& state, int32_t T, double phi_a, double phi_b,
              const path_deviation_sums& sums, stream& chain_rng, const iteration_hook& poll = {},
              const std::optional<double>& h0_scale = {});
// The same with the sums taken here (phi in them is not used).
bool draw_phi(model_state& state, int32_t T, double phi_a, double phi_b, stream& chain_rng,
              const iteration_hook& poll = {}, const std::optional<double>& h0_scale = {});

}  // namespace svmh

#endif
