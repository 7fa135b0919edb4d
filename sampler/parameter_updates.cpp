/*
 * Updates mu, sigma and phi of the autoregressive volatility path in place, each given the path
 * and the other two. The path enters through a few sums: one of h(t+1) - phi h(t) for mu, and the
 * squares and products of deviations from mu for sigma and phi. The deviation sums must be taken
 * after mu is drawn. SS also depends on phi while Q0 and Q1 do not, so one set serves sigma and
 * then phi, in that order. Every draw of sigma sets sigma2 to its square.
 */
#include "parameter_updates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include <svmh/error_ids.h>
#include <svmh/run_error.h>
#include "chunked_sums.h"

namespace svmh {

void draw_mu(model_state& state, int32_t T, double mu_mean, double mu_var, stream& chain_rng,
             const std::optional<double>& h0_scale) {
  const arma::vec& h = state.h;
  const double phi = state.phi;
  double S1 = 0;
  // With T = 1 the loop is empty, and only h_0 and the prior inform mu.
  for (int32_t t = 0; t < T - 1; ++t) {
    S1 += h(t + 1) - phi * h(t);
  }
  draw_mu(state, T, mu_mean, mu_var, S1, chain_rng, h0_scale);
}

void draw_mu(model_state& state, int32_t T, double mu_mean, double mu_var, double S1,
             stream& chain_rng, const std::optional<double>& h0_scale) {
  const arma::vec& h = state.h;
  const double phi = state.phi;
  // The square of sqrt(sigma2), which can differ from sigma2 in the last bit.
  const double s2 = state.sigma * state.sigma;
  const double a = 1 - phi;
  const double b = first_point_precision(phi, h0_scale);
  // Each transition informs (1 - phi) mu, so it weighs a^2 / s2. At T = 101 and phi = 0.9 the 100
  // transitions together weigh 100 * 0.01 = 1, as much as one direct observation of variance s2.
  const double P = a * (T - 1) * a / s2 + b / s2 + 1 / mu_var;
  const double sd = 1 / std::sqrt(P);
  const double c0 = b * h(0) / s2;
  const double z = draw_normal(chain_rng);
  // The bracket is precision times mean, so multiplying by the variance sd^2 gives the mean.
  state.mu = z * sd + (a * S1 / s2 + c0 + mu_mean / mu_var) * (sd * sd);
}

namespace {

// Adds the terms of t = begin .. end-1 (begin >= 1) to the sums, in increasing t.
void add_path_deviations(const arma::vec& h, double mu, double phi, int32_t begin, int32_t end,
                         path_deviation_sums& sums) {
  for (int32_t t = begin; t < end; ++t) {
    const double d_prev = h(t - 1) - mu;
    const double dt = h(t) - mu;
    const double e = dt - d_prev * phi;
    sums.SS += e * e;
    sums.Q0 += dt * dt;
    sums.Q1 += d_prev * dt;
  }
}

}  // namespace

path_deviation_sums sum_path_deviations(const arma::vec& h, int32_t T, double mu, double phi) {
  const double d0 = h(0) - mu;
  // Day 0 has no predecessor, so it enters Q0 alone. Q0 runs over all T days, the last included,
  // and the phi step takes that one off.
  path_deviation_sums sums{0, d0 * d0, 0};
  add_path_deviations(h, mu, phi, 1, T, sums);
  return sums;
}

path_deviation_sums sum_path_deviations(const arma::vec& h, int32_t T, double mu, double phi,
                                        worker_pool* workers, std::vector<double>& partials) {
  const auto s = sum_in_chunks<3>(workers, T, partials, [&](int32_t begin, int32_t end) {
    // The first chunk starts where the plain loop does.
    const double d0 = h(0) - mu;
    // Only the chunk that starts at 0 adds day 0's square; otherwise it would be counted once per
    // chunk. A later chunk reads h(begin - 1) from its neighbour's range, which is only a read.
    path_deviation_sums sums{0, begin == 0 ? d0 * d0 : 0.0, 0};
    add_path_deviations(h, mu, phi, std::max(begin, 1), end, sums);
    return std::array<double, 3>{sums.SS, sums.Q0, sums.Q1};
  });
  return {s[0], s[1], s[2]};
}

// The same sum as in the first draw_mu. Adding by chunks can change the last bits of the result.
double sum_mu_innovations(const arma::vec& h, int32_t T, double phi, worker_pool* workers,
                          std::vector<double>& partials) {
  return sum_in_chunks<1>(workers, T - 1, partials, [&](int32_t begin, int32_t end) {
    double S1 = 0;
    for (int32_t t = begin; t < end; ++t) {
      S1 += h(t + 1) - phi * h(t);
    }
    return std::array<double, 1>{S1};
  })[0];
}

void draw_sigma(model_state& state, int32_t T, double sigma2_shape, double sigma2_rate,
                const path_deviation_sums& sums, stream& chain_rng,
                const std::optional<double>& h0_scale) {
  // T/2 counts T normal terms: the T - 1 transitions and h_0.
  const double alpha = T * 0.5 + sigma2_shape;
  const double b = first_point_precision(state.phi, h0_scale);
  const double d0 = state.h(0) - state.mu;
  const double R0 = d0 * 0.5 * d0 * b + sigma2_rate;
  const double theta = 1 / (sums.SS * 0.5 + R0);
  const double g = draw_gamma(chain_rng, alpha, theta);
  // g is a draw of the precision 1 / sigma^2.
  state.sigma = 1 / std::sqrt(g);
  state.sigma2 = state.sigma * state.sigma;
}

void draw_sigma(model_state& state, int32_t T, double sigma2_shape, double sigma2_rate,
                stream& chain_rng, const std::optional<double>& h0_scale) {
  draw_sigma(state, T, sigma2_shape, sigma2_rate,
             sum_path_deviations(state.h, T, state.mu, state.phi), chain_rng, h0_scale);
}

bool draw_sigma_gamma_prior(model_state& state, int32_t T, double B,
                            const path_deviation_sums& sums, stream& chain_rng,
                            const std::optional<double>& h0_scale) {
  // The path gives sigma2 the power -T/2 and the gamma prior the power -1/2, which together make
  // an inverse-gamma law of shape (T - 1)/2, 49.5 at T = 100. T must be at least 2 for the shape
  // to be positive.
  const double alpha = T * 0.5 - 0.5;
  const double b = first_point_precision(state.phi, h0_scale);
  const double d0 = state.h(0) - state.mu;
  const double R = sums.SS * 0.5 + d0 * 0.5 * d0 * b;
  const double proposal = 1 / draw_gamma(chain_rng, alpha, 1 / R);
  const double log_u = std::log(draw_uniform(chain_rng));
  // Only the prior's factor exp(-sigma2 / (2B)) is missing from the proposal, so it alone decides.
  // With B = 1, a move from 0.04 to 0.06 has log ratio -0.01 and is accepted about 99 times in
  // 100. A NaN keeps the current value.
  if (!(log_u < (state.sigma2 - proposal) / (B * 2))) {
    return false;
  }
  state.sigma = std::sqrt(proposal);
  state.sigma2 = state.sigma * state.sigma;
  return true;
}

void draw_sigma_step(const sampler_settings& settings, model_state& state, int32_t T,
                     const path_deviation_sums& sums, stream& chain_rng) {
  // A held sigma takes nothing from the random stream.
  if (settings.held.sigma) {
    return;
  }
  if (settings.sigma2_law == sigma2_prior::gamma) {
    draw_sigma_gamma_prior(state, T, settings.sigma2_B, sums, chain_rng, settings.h0_scale);
    return;
  }
  draw_sigma(state, T, settings.sigma2_shape, settings.sigma2_rate, sums, chain_rng,
             settings.h0_scale);
}

void set_iteration_sigma(const sampler_settings& settings, model_state& state) {
  // sigma2 is the source here unless sigma is held, and is itself left unchanged.
  state.sigma = settings.held.sigma ? *settings.held.sigma : std::sqrt(state.sigma2);
}

void hold_parameters(const held_parameters& held, model_state& state) {
  if (held.mu) {
    state.mu = *held.mu;
  }
  if (held.phi) {
    state.phi = *held.phi;
  }
  if (held.sigma) {
    state.sigma = *held.sigma;
    state.sigma2 = state.sigma * state.sigma;
  }
}

namespace {

// Log prior density of phi = p, up to a constant: the Beta law of (p+1)/2 and
// the stationary normal law of h_0 (which a given law of h_0 replaces by one
// free of phi).
double phi_log_density(double p, double phi_a, double phi_b, double hh, double sigma2,
                       bool stationary) {
  const double L = std::log(2);
  // Needs -1 < p < 1 for both logarithms to be finite.
  const double beta = (std::log(p + 1) - L) * (phi_a - 1) + (std::log(1 - p) - L) * (phi_b - 1);
  if (!stationary) {
    return beta;
  }
  // hh is already half the squared deviation of h_0, so no further factor 1/2 appears.
  return beta + std::log(1 - p * p) * 0.5 - hh * (1 - p * p) / sigma2;
}

[[noreturn]] void throw_phi_proposals_exhausted(double phi_hat, double sd) {
  char message[400];
  std::snprintf(message, sizeof message,
                "draw_phi: %lld consecutive proposals for phi fell outside (0, 1): the "
                "least-squares estimate of phi is %.6g and the proposal's standard deviation "
                "is %.6g. The starting phi (2*phi01_init - 1) may lie below 0.",
                static_cast<long long>(phi_proposal_limit), phi_hat, sd);
  throw run_error(ids::phi_proposals_exhausted, message);
}

}  // namespace

namespace {

// The proposal is the normal law that the transitions alone give phi, cut to (0, 1) by redrawing.
// The transitions and the cut's normalising constant therefore cancel, leaving the prior and h_0's
// law in the ratio.
bool phi_step(model_state& state, int32_t T, double phi_a, double phi_b,
              const path_deviation_sums& sums, stream& chain_rng, const iteration_hook& poll,
              bool stationary) {
  const arma::vec& h = state.h;
  const double mu = state.mu;
  const double d0 = h(0) - mu;
  const double d_last = h(T - 1) - mu;
  // The last day precedes no other, so it is not a regressor. Deviations 2, 1, 1 give Q0 = 6 - 1 =
  // 5 and Q1 = 2 + 1 = 3, so phi_hat = 0.6.
  const double Q0 = sums.Q0 - d_last * d_last;
  const double phi_hat = sums.Q1 / Q0;
  const double sd = state.sigma / std::sqrt(Q0);

  // A NaN proposal fails both tests and ends the loop.
  double x = draw_normal(chain_rng) * sd + phi_hat;
  for (int64_t outside = 1; x <= 0 || x >= 1; ++outside) {
    if (outside == phi_proposal_limit) {
      throw_phi_proposals_exhausted(phi_hat, sd);
    }
    // Calls the hook during a long run of misses, which would otherwise hold the caller up until
    // the limit.
    if (outside % 1000000 == 0) {
      call_hook(poll);
    }
    x = draw_normal(chain_rng) * sd + phi_hat;
  }

  const double hh = d0 * 0.5 * d0;
  const double log_ratio = phi_log_density(x, phi_a, phi_b, hh, state.sigma2, stationary) -
                           phi_log_density(state.phi, phi_a, phi_b, hh, state.sigma2, stationary);
  const double u = draw_uniform(chain_rng);
  // A NaN proposal makes the ratio NaN, so phi stays. This happens at T = 1, where Q1 / Q0 is 0/0.
  if (std::log(u) < log_ratio) {
    state.phi = x;
    return true;
  }
  return false;
}

}  // namespace

bool draw_phi(model_state& state, int32_t T, double phi_a, double phi_b,
              const path_deviation_sums& sums, stream& chain_rng, const iteration_hook& poll,
              const std::optional<double>& h0_scale) {
  // A given scale for h_0 makes its law free of phi, so the stationary term is switched off.
  return phi_step(state, T, phi_a, phi_b, sums, chain_rng, poll, !h0_scale);
}

bool draw_phi(model_state& state, int32_t T, double phi_a, double phi_b, stream& chain_rng,
              const iteration_hook& poll, const std::optional<double>& h0_scale) {
  return draw_phi(state, T, phi_a, phi_b, sum_path_deviations(state.h, T, state.mu, state.phi),
                  chain_rng, poll, h0_scale);
}

}  // namespace svmh
