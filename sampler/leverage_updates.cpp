/*
 * Updates mu, sigma, phi and rho for a path whose errors are correlated with its next shocks. The
 * standardised errors e are computed from the z-scores and the path, and every later function
 * reads them, so they must be set again whenever h changes. mu, sigma and phi reuse the plain
 * autoregression's draws as proposals and correct them with the leverage log term; rho then moves
 * using sums taken at the values those steps left in the state.
 */
#include "leverage_updates.h"

#include <cmath>
#include <functional>

#include "observation_models.h"
#include "parameter_updates.h"

namespace svmh {

void set_standardised_errors(const arma::vec& z, const arma::vec& h, arma::vec& e) {
  // e must already have z's length, since elements are assigned without resizing. A NaN z-score
  // stays NaN, which is how the later sums recognise a missing day.
  for (arma::uword t = 0; t < z.n_elem; ++t) {
    e(t) = leverage_standardised(z(t), h(t));
  }
}

leverage_sums sum_leverage_terms(const arma::vec& e, const arma::vec& h, double mu, double phi,
                                 double sigma) {
  leverage_sums s;
  // Writing t + 1 < n_elem rather than t < n_elem - 1 keeps an empty series from wrapping the
  // unsigned count.
  for (arma::uword t = 0; t + 1 < e.n_elem; ++t) {
    if (is_missing_return(e(t))) {
      continue;
    }
    const double eta = ((h(t + 1) - mu) - phi * (h(t) - mu)) / sigma;
    s.ee += e(t) * e(t);
    s.ene += e(t) * eta;
    s.nene += eta * eta;
    s.days += 1;
  }
  return s;
}

double leverage_log_term(const arma::vec& e, const arma::vec& h, double mu, double phi,
                         double sigma, double rho) {
  double sum = 0;
  for (arma::uword t = 0; t + 1 < e.n_elem; ++t) {
    if (is_missing_return(e(t))) {
      continue;
    }
    const double eta = ((h(t + 1) - mu) - phi * (h(t) - mu)) / sigma;
    const double q = e(t) - rho * eta;
    sum += q * q;
  }
  return sum * (-0.5) / (1 - rho * rho);
}

double rho_log_target(double rho, const returns_model& model, const leverage_sums& s) {
  const double v = 1 - rho * rho;
  // The sum of (e - rho eta)^2 expanded in rho, so that each evaluation costs the same whatever
  // the series length.
  const double quadratic = (s.ee - (rho * 2) * s.ene) + (rho * rho) * s.nene;
  return ((model.rho_a - 1) * std::log1p(rho) + (model.rho_b - 1) * std::log1p(-rho)) +
         std::log(v) - (s.days * 0.5) * std::log(v) - quadratic / (v * 2);
}

double rho_step(const returns_model& model, double days) {
  return 2.4 / std::sqrt(days + model.rho_a + model.rho_b);
}

void draw_mu_sigma_phi_with_leverage(const sampler_settings& settings, const arma::vec& e,
                                     double rho, model_state& state, stream& chain_rng,
                                     const iteration_hook& poll) {
  const arma::vec& h = state.h;
  const int32_t T = series_length(h);

  const double mu = state.mu;
  // Taken before draw_mu overwrites state.mu. The autoregression's part cancels between target and
  // proposal, leaving only the leverage terms in the ratio.
  const double before_mu = leverage_log_term(e, h, mu, state.phi, state.sigma, rho);
  draw_mu(state, T, settings.mu_mean, settings.mu_var, chain_rng);
  const double after_mu = leverage_log_term(e, h, state.mu, state.phi, state.sigma, rho);
  // The negated test also restores the old value when the difference is NaN.
  if (!(std::log(draw_uniform(chain_rng)) < after_mu - before_mu)) {
    state.mu = mu;
  }

  const double sigma = state.sigma;
  const double sigma2 = state.sigma2;
  const double before_sigma = leverage_log_term(e, h, state.mu, state.phi, sigma, rho);
  draw_sigma(state, T, settings.sigma2_shape, settings.sigma2_rate, chain_rng);
  const double after_sigma = leverage_log_term(e, h, state.mu, state.phi, state.sigma, rho);
  if (!(std::log(draw_uniform(chain_rng)) < after_sigma - before_sigma)) {
    // sigma and sigma2 go back together, because later steps read one or the other.
    state.sigma = sigma;
    state.sigma2 = sigma2;
  }

  const std::function<double(double)> extra = [&](double phi) {
    return leverage_log_term(e, h, state.mu, phi, state.sigma, rho);
  };
  draw_phi(state, T, settings.phi_a, settings.phi_b, sum_path_deviations(h, T, state.mu, state.phi),
           extra, chain_rng, poll);
}

void draw_rho(const returns_model& model, const arma::vec& e, const model_state& state, double& rho,
              stream& chain_rng) {
  const leverage_sums s = sum_leverage_terms(e, state.h, state.mu, state.phi, state.sigma);
  // With 98 terms and rho_a = rho_b = 1 the step is 2.4/10 = 0.24, so from rho = 0 a normal draw
  // of 1 proposes tanh(0.24), about 0.235.
  const double proposal =
      std::tanh(std::atanh(rho) + rho_step(model, s.days) * draw_normal(chain_rng));
  // A proposal rounded to +-1 has no density: its log target is -inf or NaN.
  const double log_ratio = rho_log_target(proposal, model, s) - rho_log_target(rho, model, s);
  if (std::log(draw_uniform(chain_rng)) < log_ratio) {
    rho = proposal;
  }
}

}  // namespace svmh
