/*
 * Holds the conditional draws that a model of the returns adds to the path's: nu with the errors'
 * scales integrated out, the scales given nu, and beta given the scales. They work on one shared
 * state, from which they read the deviations or the raw returns and into which they write the new
 * values and their scratch matrices. The draws leave the deviations and z as they were, so the
 * caller must call set_deviations once the scales or beta have moved. Missing days, marked by NaN,
 * add nothing to any of these conditionals.
 */
#include "returns_updates.h"

#include <cmath>

#include <boost/math/special_functions/gamma.hpp>

namespace svmh {

namespace {

// log p(u) for u = log(nu - 2) given the path and beta: the prior of nu, its
// Jacobian nu - 2, and the t densities of the observed days.
double nu_log_target(double nu, const returns_model& model, const arma::vec& h,
                     const returns_state& state) {
  const double excess = nu - 2;
  const double power = (nu + 1) * 0.5;
  double tails = 0;
  double observed = 0;
  for (arma::uword t = 0; t < h.n_elem; ++t) {
    const double d = state.deviations(t);
    if (is_observed(d)) {
      const double e = d * std::exp(h(t) * (-0.5));
      // For nu = 5 the excess and the power are both 3, so a day with e = 3 adds 3 log(1 + 9/3),
      // about 4.16. log1p keeps precision when e^2 is tiny against the excess.
      tails += power * std::log1p((e * e) / excess);
      observed += 1;
    }
  }
  // The normalising constant once for all days: its log-gammas are most of the cost.
  return (std::log(excess) - model.nu_rate * excess) + (observed * unit_t_normaliser(nu) - tails);
}

// The lower Cholesky factor L of the p x p matrix P, in place (P = L L').
void factor_in_place(arma::mat& P) {
  // Works column by column, each from the finished columns to its left, and touches the lower
  // triangle only. P must be positive definite or the square root fails. With P(0,0) = 4, P(1,0) =
  // 2 and P(1,1) = 5 the factor has 2, 1 and sqrt(5 - 1) = 2 in those places.
  const arma::uword p = P.n_rows;
  for (arma::uword j = 0; j < p; ++j) {
    double diagonal = P(j, j);
    for (arma::uword k = 0; k < j; ++k) {
      diagonal -= P(j, k) * P(j, k);
    }
    P(j, j) = std::sqrt(diagonal);
    for (arma::uword i = j + 1; i < p; ++i) {
      double v = P(i, j);
      for (arma::uword k = 0; k < j; ++k) {
        v -= P(i, k) * P(j, k);
      }
      P(i, j) = v / P(j, j);
    }
  }
}

// x = L^{-1} x, then, for transposed, x = L'^{-1} x.
void solve_lower(const arma::mat& L, arma::vec& x) {
  for (arma::uword i = 0; i < x.n_elem; ++i) {
    double v = x(i);
    for (arma::uword k = 0; k < i; ++k) {
      v -= L(i, k) * x(k);
    }
    x(i) = v / L(i, i);
  }
}

void solve_upper(const arma::mat& L, arma::vec& x) {
  // The index is unsigned, so the test comes before the decrement: i runs from n - 1 down to 0,
  // and an empty x is left alone.
  for (arma::uword i = x.n_elem; i-- > 0;) {
    double v = x(i);
    for (arma::uword k = i + 1; k < x.n_elem; ++k) {
      // L(k, i) rather than L(i, k): the transpose is read out of the lower triangle, so L' is
      // never formed.
      v -= L(k, i) * x(k);
    }
    x(i) = v / L(i, i);
  }
}

}  // namespace

returns_state make_returns_state(const arma::vec& r, const returns_model& model) {
  const arma::uword p = model.regressors.n_cols;
  returns_state s;
  s.nu = model.nu_init;
  s.beta = arma::vec(p, arma::fill::value(model.beta_mean));
  s.scales = arma::vec(r.n_elem, arma::fill::ones);
  s.deviations = arma::vec(r.n_elem);
  s.z = arma::vec(r.n_elem);
  s.precision = arma::mat(p, p);
  s.beta_work = arma::vec(p);
  s.rho = model.rho_init;
  s.leverage_means = arma::vec(r.n_elem, arma::fill::zeros);
  s.errors = arma::vec(r.n_elem);
  s.moved_scales = arma::vec(r.n_elem);
  // Needs beta and the scales set above; it fills the deviations and z, which were allocated
  // without values.
  set_deviations(r, model, s);
  return s;
}

void set_deviations(const arma::vec& r, const returns_model& model, returns_state& state) {
  const arma::mat& X = model.regressors;
  for (arma::uword t = 0; t < r.n_elem; ++t) {
    double m = 0;
    for (arma::uword j = 0; j < X.n_cols; ++j) {
      m += X(t, j) * state.beta(j);
    }
    // A NaN return stays NaN in both the deviation and z, which is how later steps recognise a
    // missing day.
    state.deviations(t) = r(t) - m;
    state.z(t) = state.deviations(t) / std::sqrt(state.scales(t));
  }
}

double unit_t_normaliser(double nu) {
  const double pi = 3.14159265358979323846;
  return (boost::math::lgamma((nu + 1) * 0.5) - boost::math::lgamma(nu * 0.5)) -
         std::log(pi * (nu - 2)) * 0.5;
}

bool draw_nu(const returns_model& model, const arma::vec& h, returns_state& state, stream& rng) {
  const double u = std::log(state.nu - 2);
  // Steps on u = log(nu - 2), so a proposal cannot fall below 2. From nu = 5 a normal draw of 1
  // gives 2 + 3 exp(0.5), about 6.95. The walk is symmetric in u, so the ratio needs no proposal
  // densities; the Jacobian sits in the target.
  const double proposal = 2 + std::exp(u + nu_step * draw_normal(rng));
  const double log_ratio =
      nu_log_target(proposal, model, h, state) - nu_log_target(state.nu, model, h, state);
  // A proposal of nu = 2 (exp underflowed) has no density: log_ratio is -inf or NaN.
  if (std::log(draw_uniform(rng)) < log_ratio) {
    state.nu = proposal;
    return true;
  }
  return false;
}

void draw_scales(const arma::vec& h, returns_state& state, stream& rng) {
  const double excess = state.nu - 2;
  const double shape = (state.nu + 1) * 0.5;
  for (arma::uword t = 0; t < h.n_elem; ++t) {
    const double d = state.deviations(t);
    if (is_observed(d)) {
      const double e = d * std::exp(h(t) * (-0.5));
      // A fixed rate over a gamma draw is an inverse-gamma draw. With nu = 5 and e = 3 the rate is
      // (3 + 9)/2 = 6 and the shape 3, so a gamma draw of 3 yields a scale of 2. Missing days keep
      // the scale they had.
      state.scales(t) = ((excess + e * e) * 0.5) / draw_gamma(rng, shape, 1.0);
    }
  }
}

void draw_beta(const arma::vec& r, const returns_model& model, const arma::vec& h,
               returns_state& state, stream& rng) {
  draw_beta(r, model.regressors, {model.beta_mean, model.beta_var}, model.leverage, h, state, rng);
}

void draw_beta(const arma::vec& r, const arma::mat& X, const beta_prior& prior, bool leverage,
               const arma::vec& h, returns_state& state, stream& rng) {
  const arma::uword p = X.n_cols;
  arma::mat& P = state.precision;
  arma::vec& b = state.beta_work;
  P.zeros();
  for (arma::uword j = 0; j < p; ++j) {
    // The prior's precision on the diagonal keeps P positive definite even when regressors are
    // collinear or few days are observed, as the factorisation requires.
    P(j, j) = 1 / prior.var;
    b(j) = prior.mean / prior.var;
  }
  for (arma::uword t = 0; t < r.n_elem; ++t) {
    if (!is_observed(r(t))) {
      continue;
    }
    double w = std::exp(-h(t)) / state.scales(t);
    double response = r(t);
    // The next shock shifts and narrows the day's error, so its mean is taken off the response and
    // the weight grows by 1/(1 - rho^2): rho = 0.6 gives 1/0.64. The last day has no next shock
    // and keeps its weight.
    if (leverage) {
      w = w / leverage_variance(state, t);
      response =
          r(t) - (std::exp(h(t) * 0.5) * std::sqrt(state.scales(t))) * state.leverage_means(t);
    }
    for (arma::uword i = 0; i < p; ++i) {
      const double wx = w * X(t, i);
      b(i) += wx * response;
      // Fills only the lower triangle, the part that the factorisation and both solves read.
      for (arma::uword j = 0; j <= i; ++j) {
        P(i, j) += wx * X(t, j);
      }
    }
  }
  factor_in_place(P);
  // The mean P^{-1} b = L'^{-1} L^{-1} b, and L'^{-1} z about it.
  solve_lower(P, b);
  // The noise goes in between the two solves, so L'^{-1} acts on it as well and gives it the
  // covariance L'^{-1} L^{-1} = P^{-1}.
  for (arma::uword j = 0; j < p; ++j) {
    b(j) = b(j) + draw_normal(rng);
  }
  solve_upper(P, b);
  state.beta = b;
}

}  // namespace svmh
