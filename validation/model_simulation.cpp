/*
 * Draws parameters from the priors and then generates log-variance paths, observations and returns
 * from them, so that a sampler can be checked against data whose law is known. Parameters come
 * first, since the simulators take them as given: returns can be made on an existing path or
 * together with a new one, and both ways share the same mean and missing-day steps. Each draw
 * advances the caller's stream, so the order of draws is part of the result for a given seed. With
 * an AR mean, the finished series is then turned into the sampler's own design.
 */
#include "model_simulation.h"

#include <svmh/returns_design.h>

#include <cmath>

namespace svmh {

namespace {

// Two gammas of equal scale give a beta as x / (x + y), because the scale cancels.
double draw_beta(stream& rng, double a, double b) {
  const double x = draw_gamma(rng, a, 1.0);
  const double y = draw_gamma(rng, b, 1.0);
  return x / (x + y);
}

}  // namespace

model_parameters draw_from_prior(const sampler_settings& prior, stream& rng) {
  model_parameters p{};
  do {
    // Maps the beta from (0, 1) to (-1, 1) and redraws until phi is positive: 0.4 gives -0.2 and
    // is rejected, 0.9 gives 0.8 and is kept.
    p.phi = 2 * draw_beta(rng, prior.phi_a, prior.phi_b) - 1;
  } while (!(p.phi > 0 && p.phi < 1));
  p.mu = prior.mu_mean + std::sqrt(prior.mu_var) * draw_normal(rng);
  p.sigma2 = prior.sigma2_law == sigma2_prior::gamma
                 ? draw_gamma(rng, 0.5, prior.sigma2_B * 2)
                 : 1 / draw_gamma(rng, prior.sigma2_shape, 1 / prior.sigma2_rate);
  const held_parameters& held = prior.held;
  // Held values replace the draws only afterwards, so holding a parameter leaves the later draws
  // of the stream unchanged. A held phi does not pass through the loop's range test.
  p.phi = held.phi.value_or(p.phi);
  p.mu = held.mu.value_or(p.mu);
  // The held value is sigma, not its square: 0.2 becomes a sigma2 of 0.04.
  p.sigma2 = held.sigma ? *held.sigma * *held.sigma : p.sigma2;
  p.h0_scale = prior.h0_scale;
  return p;
}

double first_point_sd(const model_parameters& p) {
  const double sigma = std::sqrt(p.sigma2);
  // With phi = 0.6 and sigma = 0.2 the stationary value is 0.2 / 0.8 = 0.25. That branch needs
  // |phi| < 1.
  return p.h0_scale ? std::sqrt(*p.h0_scale) * sigma : sigma / std::sqrt(1 - p.phi * p.phi);
}

arma::vec simulate_path(int32_t T, const model_parameters& p, stream& rng) {
  arma::vec h(static_cast<arma::uword>(T));
  const double sigma = std::sqrt(p.sigma2);
  h(0) = p.mu + first_point_sd(p) * draw_normal(rng);
  for (arma::uword t = 1; t < h.n_elem; ++t) {
    h(t) = p.mu + p.phi * (h(t - 1) - p.mu) + sigma * draw_normal(rng);
  }
  return h;
}

arma::vec simulate_observations(const arma::vec& h, double k, stream& rng) {
  arma::vec y(h.n_elem);
  for (arma::uword t = 0; t < h.n_elem; ++t) {
    // A chi-square with k degrees of freedom is twice a gamma of shape k / 2.
    y(t) = h(t) + std::log(2 * draw_gamma(rng, k / 2, 1.0));
  }
  return y;
}

returns_parameters draw_returns_prior(const returns_model& model, int32_t T, stream& rng,
                                      const held_parameters& held) {
  returns_parameters p;
  p.scales = arma::vec(static_cast<arma::uword>(T), arma::fill::ones);
  if (model.errors == return_errors::student_t) {
    // The argument of value_or is evaluated even when nu is held, so the stream advances equally
    // either way. nu must be set before the scales, which are drawn given it.
    p.nu = held.nu.value_or(2 + draw_gamma(rng, 1.0, 1 / model.nu_rate));
    draw_scales_from_prior(model, p, rng);
  }
  if (model.leverage) {
    p.rho = held.rho.value_or(2 * draw_beta(rng, model.rho_a, model.rho_b) - 1);
  }
  p.beta = arma::vec(model.regressors.n_cols);
  for (arma::uword j = 0; j < p.beta.n_elem; ++j) {
    p.beta(j) = model.beta_mean + std::sqrt(model.beta_var) * draw_normal(rng);
  }
  return p;
}

void draw_scales_from_prior(const returns_model& model, returns_parameters& p, stream& rng) {
  if (model.errors != return_errors::student_t) {
    return;
  }
  for (arma::uword t = 0; t < p.scales.n_elem; ++t) {
    // Subtracting 2 in the numerator makes the scale's mean 1, so the errors keep unit variance;
    // this needs nu > 2.
    p.scales(t) = ((p.nu - 2) * 0.5) / draw_gamma(rng, p.nu * 0.5, 1.0);
  }
}

namespace {

// Day t's mean; under an AR(p) mean (lags > 0) its lag columns read the
// returns made so far, not the model's columns.
double mean_of(const returns_model& model, const returns_parameters& p, arma::uword t,
               const arma::vec& r, int lags) {
  double m = 0;
  const auto own = lags > 0 ? static_cast<arma::uword>(lags) + 1 : 0;
  for (arma::uword j = 0; j < p.beta.n_elem; ++j) {
    // With lags = 2, column 0 is the constant, columns 1 and 2 read r(t - 1) and r(t - 2), and
    // column 3 onwards comes from the model. With lags = 0 every column does.
    const double x = j == 0 && lags > 0 ? 1.0 : j < own ? r(t - j) : model.regressors(t, j);
    m += x * p.beta(j);
  }
  return m;
}

// Day t's return, or under an AR(p) mean a fixed one on the first p days.
double return_of(double mean_free, const returns_model& model, const returns_parameters& p,
                 arma::uword t, const arma::vec& r, int lags) {
  // Also keeps the unsigned t - j in mean_of from wrapping below zero.
  if (t < static_cast<arma::uword>(lags)) {
    return presample_return(t);
  }
  return mean_of(model, p, t, r, lags) + mean_free;
}

void mark_missing(const std::vector<arma::uword>& missing, arma::vec& r) {
  for (arma::uword t : missing) {
    r(t) = std::nan("");
  }
}

}  // namespace

arma::vec simulate_returns(const arma::vec& h, const model_parameters& ar,
                           const returns_model& model, const returns_parameters& p,
                           const std::vector<arma::uword>& missing, stream& rng, int lags) {
  const double sigma = std::sqrt(ar.sigma2);
  const double spread = std::sqrt(1 - p.rho * p.rho);
  arma::vec r(h.n_elem);
  for (arma::uword t = 0; t < h.n_elem; ++t) {
    double z = draw_normal(rng);
    if (model.leverage && t + 1 < h.n_elem) {
      // Inverts the autoregression to recover the shock that led to the next day. The last day has
      // no next point, so its z stays independent.
      const double eta = ((h(t + 1) - ar.mu) - ar.phi * (h(t) - ar.mu)) / sigma;
      z = p.rho * eta + spread * z;
    }
    r(t) = return_of(std::exp(h(t) * 0.5) * std::sqrt(p.scales(t)) * z, model, p, t, r, lags);
  }
  // Marked only after the loop, since later means read earlier returns and a NaN would spread
  // through the lags.
  mark_missing(missing, r);
  return r;
}

path_and_returns simulate_path_and_returns(int32_t T, const model_parameters& ar,
                                           const returns_model& model, const returns_parameters& p,
                                           const std::vector<arma::uword>& missing, stream& rng,
                                           int lags) {
  const auto n = static_cast<arma::uword>(T);
  const double sigma = std::sqrt(ar.sigma2);
  const double rho = model.leverage ? p.rho : 0.0;
  const double spread = std::sqrt(1 - rho * rho);
  path_and_returns out{arma::vec(n), arma::vec(n)};
  out.h(0) = ar.mu + first_point_sd(ar) * draw_normal(rng);
  for (arma::uword t = 0; t < n; ++t) {
    double z = draw_normal(rng);
    // The last day draws no shock, as there is no further h to fill.
    if (t + 1 < n) {
      const double eta = draw_normal(rng);
      z = rho * eta + spread * z;
      out.h(t + 1) = ar.mu + ar.phi * (out.h(t) - ar.mu) + sigma * eta;
    }
    out.r(t) =
        return_of(std::exp(out.h(t) * 0.5) * std::sqrt(p.scales(t)) * z, model, p, t, out.r, lags);
  }
  mark_missing(missing, out.r);
  return out;
}

double presample_return(arma::uword t) {
  return t % 2 == 0 ? 0.6 : -0.4;
}

lagged_series lagged_design(const arma::vec& r, const returns_model& model, int lags) {
  model_spec choice;
  choice.on_returns = true;
  // Relies on the AR enumerators being consecutive from ar1, so lags = 1 selects ar1 itself; lags
  // must be at least 1.
  choice.mean = static_cast<return_mean>(static_cast<int>(return_mean::ar1) + lags - 1);
  const auto own = static_cast<arma::uword>(lags) + 1;
  // Passes on only the columns after the constant and the lags, since the design builds those
  // itself from r.
  if (model.regressors.n_cols > own) {
    choice.regressors = model.regressors.cols(own, model.regressors.n_cols - 1);
  }
  const returns_design d = make_returns_design(r, choice);
  lagged_series out{d.returns, model};
  out.model.regressors = d.model.regressors;
  return out;
}

}  // namespace svmh
