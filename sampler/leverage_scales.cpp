#include "leverage_scales.h"

#include <cmath>

#include <boost/math/special_functions/gamma.hpp>

namespace svmh {

void set_leverage_means(const model_state& state, returns_state& rs) {
  const arma::vec& h = state.h;
  const arma::uword T = h.n_elem;
  for (arma::uword t = 0; t + 1 < T; ++t) {
    const double eta = ((h(t + 1) - state.mu) - state.phi * (h(t) - state.mu)) / state.sigma;
    rs.leverage_means(t) = rs.rho * eta;
  }
  if (T > 0) {
    rs.leverage_means(T - 1) = 0;
  }
}

void set_errors(const arma::vec& standardised, returns_state& rs) {
  for (arma::uword t = 0; t < standardised.n_elem; ++t) {
    rs.errors(t) = standardised(t) * std::sqrt(rs.scales(t));
  }
}

scale_steps draw_scales_with_leverage(returns_state& rs, stream& rng) {
  scale_steps steps;
  const double excess = rs.nu - 2;
  const squeeze_gamma gamma = squeeze_gamma_of((rs.nu + 1) * 0.5);
  for (arma::uword t = 0; t < rs.errors.n_elem; ++t) {
    const double e = rs.errors(t);
    if (!is_observed(e)) {
      continue;
    }
    const double v = leverage_variance(rs, t);
    const double proposal = ((excess + (e * e) / v) * 0.5) / draw_gamma(rng, gamma);
    const double pull = (e * rs.leverage_means(t)) / v;
    const double log_ratio = pull * (1 / std::sqrt(proposal) - 1 / std::sqrt(rs.scales(t)));
    ++steps.proposed;
    if (std::log(draw_uniform(rng)) < log_ratio) {
      rs.scales(t) = proposal;
      ++steps.accepted;
    }
  }
  return steps;
}

namespace {

// The Wilson-Hilferty coordinates of G ~ Gamma(a, 1).
struct cube_root_law {
  double a, log_a, centre, root_a;  // centre 1 - 1/(9a); the spread is 1/(3 sqrt(a))
};

cube_root_law cube_root_law_of(double a) {
  return {a, std::log(a), 1 - 1 / (a * 9), std::sqrt(a)};
}

// The log-density of a scale l of the observed day with error e, up to a
// constant: its inverse-gamma prior's -(nu/2 + 1) log l - (nu - 2)/(2 l) (the
// normaliser is the caller's) and log N(e; sqrt(l) m, l v).
double scale_log_density(double half_nu, double half_excess, double l, double log_l, double e,
                         double m, double v) {
  const double q = e - std::sqrt(l) * m;
  return (-(half_nu + 1) * log_l - half_excess / l) + (log_l * (-0.5) - (q * q) / ((l * v) * 2));
}

}  // namespace

bool draw_nu_with_scales(const returns_model& model, returns_state& rs, stream& rng) {
  const double nu = rs.nu;
  const double proposal = 2 + std::exp(std::log(nu - 2) + nu_step * draw_normal(rng));
  const double log_u = std::log(draw_uniform(rng));
  if (!(proposal > 2)) {
    return false;  // nu = 2 (exp underflowed) has no density
  }
  const cube_root_law now = cube_root_law_of((nu + 1) * 0.5);
  const cube_root_law next = cube_root_law_of((proposal + 1) * 0.5);
  const double k = now.root_a / next.root_a;
  const double half_nu = nu * 0.5, half_proposal = proposal * 0.5;
  const double half_excess = (nu - 2) * 0.5, half_excess_proposal = (proposal - 2) * 0.5;
  arma::vec& moved = rs.moved_scales;
  double sum = 0;
  double observed = 0;
  for (arma::uword t = 0; t < rs.errors.n_elem; ++t) {
    const double e = rs.errors(t);
    if (!is_observed(e)) {
      continue;
    }
    const double m = rs.leverage_means(t);
    const double v = leverage_variance(rs, t);
    const double ev = (e * e) / v;
    const double beta = ((nu - 2) + ev) * 0.5;
    const double beta_proposal = ((proposal - 2) + ev) * 0.5;
    const double l = rs.scales(t);
    const double w = std::cbrt((beta / l) / now.a);
    const double w_proposal = next.centre + k * (w - now.centre);
    if (!(w_proposal > 0)) {
      return false;  // outside the support: rejected
    }
    const double G_proposal = (next.a * (w_proposal * w_proposal)) * w_proposal;
    const double l_proposal = beta_proposal / G_proposal;
    moved(t) = l_proposal;
    // log l = log beta - log a - 3 log w, and the map's log-Jacobian
    // log |dl'/dl| = log(beta'/beta) + log(a/a') - 4 log(w'/w) + log k.
    const double log_beta_ratio = std::log(beta_proposal / beta);
    const double log_w_ratio = std::log(w_proposal / w);
    const double log_l = std::log(l);
    const double log_l_proposal =
        ((log_l + log_beta_ratio) - (next.log_a - now.log_a)) - log_w_ratio * 3;
    sum += (scale_log_density(half_proposal, half_excess_proposal, l_proposal, log_l_proposal, e, m,
                              v) -
            scale_log_density(half_nu, half_excess, l, log_l, e, m, v)) +
           (log_beta_ratio - log_w_ratio * 4);
    observed += 1;
  }
  // A day's normalisers of the inverse-gamma prior and the constant parts of
  // its Jacobian.
  const double per_day =
      ((half_proposal * std::log(half_excess_proposal) - boost::math::lgamma(half_proposal)) -
       (half_nu * std::log(half_excess) - boost::math::lgamma(half_nu))) +
      ((now.log_a - next.log_a) + std::log(k));
  const double log_ratio = ((std::log(proposal - 2) - model.nu_rate * (proposal - 2)) -
                            (std::log(nu - 2) - model.nu_rate * (nu - 2))) +
                           (sum + observed * per_day);
  if (log_u < log_ratio) {
    rs.nu = proposal;
    for (arma::uword t = 0; t < rs.errors.n_elem; ++t) {
      if (is_observed(rs.errors(t))) {
        rs.scales(t) = moved(t);
      }
    }
    return true;
  }
  return false;
}

}  // namespace svmh
