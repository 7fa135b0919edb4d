/*
 * Redraws (mu, sigma) jointly while the standardised path eta stays fixed. Each call computes eta
 * from the state, finds the mode of the conditional by Newton's method from a least-squares start,
 * proposes from a normal law there, and accepts or keeps the old state. The template interweave
 * does this for both observation models; overloads of find_noncentred_mode supply the part that
 * differs. The caller must pass current_obs in step with state.h, and the workspace must have been
 * made for the same T, since its buffers are indexed up to T.
 */
#include "interweaving.h"

#include <algorithm>
#include <cmath>

#include <boost/math/special_functions/digamma.hpp>

#include "chunked_sums.h"
#include "observation_models.h"

namespace svmh {

// A negative T is clamped before the conversion, because -1 as std::size_t would ask for a huge
// vector.
noncentred_workspace make_noncentred_workspace(int32_t T, worker_pool* workers) {
  const auto n = static_cast<std::size_t>(std::max(T, 0));
  return {std::vector<double>(n), std::vector<double>(n), std::vector<double>(n), {}, workers};
}

// Needs sigma > 0 for the logarithm and the division; interweave drops a proposal with sigma <= 0
// before it gets here.
double noncentred_log_prior(const sampler_settings& s, double mu, double sigma) {
  const double dm = mu - s.mu_mean;
  return ((dm * (-0.5)) * dm) / s.mu_var - (s.sigma2_shape * 2 + 1) * std::log(sigma) -
         s.sigma2_rate / (sigma * sigma);
}

namespace {

struct point2 {
  double mu, sigma;
};

// The negative Hessian of the conditional's log-density, kept positive
// definite: [a b; b c].
struct precision2 {
  // a belongs to mu, c to sigma, and b is the cross term.
  double a, b, c;
};

// A start for Newton's method from eta and y alone: the least-squares line
// of y_t - E[log chi-square(k)] on eta_t.
// `eta_sum` is the sum of eta_t in increasing t.
point2 least_squares_start(const double* y, const double* eta, int32_t T, double k, double eta_sum,
                           noncentred_workspace& ws) {
  const double y_mean = sum_in_chunks<1>(ws.workers, T, ws.partials,
                                         [&](int32_t b, int32_t e) {
                                           double sum = 0;
                                           for (int32_t t = b; t < e; ++t) {
                                             sum += y[t];
                                           }
                                           return std::array<double, 1>{sum};
                                         })[0] /
                        T;
  // eta_sum is passed in because the caller needs the same sum for its gradient, which saves a
  // pass.
  const double eta_mean = eta_sum / T;
  const auto [cross, squares] =
      sum_in_chunks<2>(ws.workers, T, ws.partials, [&](int32_t b, int32_t e) {
        double cross = 0, squares = 0;
        for (int32_t t = b; t < e; ++t) {
          cross += (y[t] - y_mean) * (eta[t] - eta_mean);
          squares += (eta[t] - eta_mean) * (eta[t] - eta_mean);
        }
        return std::array<double, 2>{cross, squares};
      });
  double sigma = cross / squares;
  // The negated test also catches the NaN of 0 / 0 when all eta_t are equal. A slope of -0.03
  // becomes 0.01 too, so Newton's method starts with sigma positive.
  if (!(sigma >= 0.01)) {
    sigma = 0.01;
  }
  // The mean of log chi-square(k), about -1.27 for k = 1. Taking it off the line's intercept
  // leaves mu.
  const double offset = boost::math::digamma(k * 0.5) + std::log(2.0);
  return {(y_mean - sigma * eta_mean) - offset, sigma};
}

// One Newton step from x for the gradient (g_mu, g_sigma) and the negative
// Hessian P, halved until sigma stays positive; whether the decrement still
// calls for another.
bool newton_step(point2& x, double g_mu, double g_sigma, const precision2& P) {
  // Solves P d = g for the two unknowns by Cramer's rule, which needs the determinant to be
  // positive.
  const double det = P.a * P.c - P.b * P.b;
  double d_mu = (P.c * g_mu - P.b * g_sigma) / det;
  double d_sigma = (P.a * g_sigma - P.b * g_mu) / det;
  // Taken before the halving, so the stopping test judges the full Newton step and not a shortened
  // one.
  const double decrement = d_mu * g_mu + d_sigma * g_sigma;
  // Both parts are halved together to keep the direction. From sigma = 0.1 with d_sigma = -0.5,
  // three halvings give -0.0625 and sigma = 0.0375. The limit of 60 ends the loop even if d_sigma
  // is NaN.
  for (int halving = 0; halving < 60 && !(x.sigma + d_sigma > 0); ++halving) {
    d_mu = d_mu * 0.5;
    d_sigma = d_sigma * 0.5;
  }
  x.mu = x.mu + d_mu;
  x.sigma = x.sigma + d_sigma;
  return decrement >= noncentred_newton_tolerance;
}

// Newton's method for the conditional's mode; `P` is left as the negative
// Hessian of the last step, the proposal's precision.
point2 find_noncentred_mode(const double* y, const double* eta, int32_t T,
                            const sampler_settings& s, precision2& P, noncentred_workspace& ws) {
  // eta does not change during the search, so its sum is taken once and reused in each step's
  // gradient.
  const double eta_sum = sum_in_chunks<1>(ws.workers, T, ws.partials, [&](int32_t b, int32_t e) {
    double sum = 0;
    for (int32_t t = b; t < e; ++t) {
      sum += eta[t];
    }
    return std::array<double, 1>{sum};
  })[0];
  point2 x = least_squares_start(y, eta, T, s.k, eta_sum, ws);
  const double shape_term = s.sigma2_shape * 2 + 1;
  for (int step = 0; step < noncentred_newton_step_limit; ++step) {
    const auto [se, see, seee] =
        sum_in_chunks<3>(ws.workers, T, ws.partials, [&](int32_t b, int32_t end) {
          double se = 0, see = 0, seee = 0;
          for (int32_t t = b; t < end; ++t) {
            // With h_t = mu + sigma eta_t, a point's log-density has slope (e - k) / 2 in h_t and
            // negative second derivative e / 2; the sums weight these by 1, eta_t and eta_t
            // squared.
            const double e = std::exp(y[t] - (x.sigma * eta[t] + x.mu));
            se += e;
            see += e * eta[t];
            seee += (e * eta[t]) * eta[t];
          }
          return std::array<double, 3>{se, see, seee};
        });
    const double s2 = x.sigma * x.sigma;
    const double g_mu = (se * 0.5 - (s.k * T) * 0.5) - (x.mu - s.mu_mean) / s.mu_var;
    const double g_sigma = (see * 0.5 - (s.k * eta_sum) * 0.5) - shape_term / x.sigma +
                           (s.sigma2_rate * 2) / (s2 * x.sigma);
    P.a = se * 0.5 + 1 / s.mu_var;
    P.b = see * 0.5;
    // The prior's own curvature in sigma can be negative: rate 0, shape_term 2 and sigma 0.5 give
    // -8. Flooring it at 0 leaves sums of positively weighted squares plus 1 / mu_var, so P stays
    // positive definite.
    P.c = seee * 0.5 + std::max(0.0, (s.sigma2_rate * 6) / (s2 * s2) - shape_term / s2);
    if (!newton_step(x, g_mu, g_sigma, P)) {
      break;
    }
  }
  return x;
}

// Gives the chi-square model the same call form as the returns, so that interweave can be one
// template.
point2 find_noncentred_mode(const log_chi_square_observations& model, const double* eta, int32_t T,
                            const sampler_settings& s, precision2& P, noncentred_workspace& ws) {
  return find_noncentred_mode(model.y, eta, T, s, P, ws);
}

// The returns' start: the least-squares line of log r_t^2 - E[log chi-square(1)]
// on eta_t over the days with a non-zero return, or mu's prior mean and
// sigma = 0.01 where fewer than two days give a line.
point2 least_squares_start(const normal_return_observations& model, const double* eta, int32_t T,
                           const sampler_settings& s, noncentred_workspace& ws) {
  const auto [y_sum, eta_sum, count] =
      sum_in_chunks<3>(ws.workers, T, ws.partials, [&](int32_t b, int32_t e) {
        double y_sum = 0, eta_sum = 0, n = 0;
        for (int32_t t = b; t < e; ++t) {
          const double r = model.r[t];
          // A zero return would put log(0) = -infinity into the sums and spoil the line, so it is
          // skipped along with the missing ones.
          if (!is_missing_return(r) && r != 0) {
            y_sum += std::log(r * r);
            eta_sum += eta[t];
            n += 1;
          }
        }
        return std::array<double, 3>{y_sum, eta_sum, n};
      });
  // The count travels as a double because the chunk sums share one array of doubles.
  const auto n = static_cast<int32_t>(count);
  if (n < 2) {
    return {s.mu_mean, 0.01};
  }
  const double y_mean = y_sum / n;
  const double eta_mean = eta_sum / n;
  const auto [cross, squares] =
      sum_in_chunks<2>(ws.workers, T, ws.partials, [&](int32_t b, int32_t e) {
        double cross = 0, squares = 0;
        for (int32_t t = b; t < e; ++t) {
          const double r = model.r[t];
          // Must select the same days as the first pass, or y_mean and eta_mean would not be the
          // means of the points summed here.
          if (!is_missing_return(r) && r != 0) {
            cross += (std::log(r * r) - y_mean) * (eta[t] - eta_mean);
            squares += (eta[t] - eta_mean) * (eta[t] - eta_mean);
          }
        }
        return std::array<double, 2>{cross, squares};
      });
  double sigma = cross / squares;
  if (!(sigma >= 0.01)) {
    sigma = 0.01;
  }
  const double offset = boost::math::digamma(0.5) + std::log(2.0);
  return {(y_mean - sigma * eta_mean) - offset, sigma};
}

// Newton's method as for the chi-square model, with the observation terms'
// derivatives in mu and sigma summed from each point's slope and curvature:
// h_t = mu + sigma eta_t, so d/dmu = g_t and d/dsigma = g_t eta_t.
point2 find_noncentred_mode(const normal_return_observations& model, const double* eta, int32_t T,
                            const sampler_settings& s, precision2& P, noncentred_workspace& ws) {
  point2 x = least_squares_start(model, eta, T, s, ws);
  const double shape_term = s.sigma2_shape * 2 + 1;
  for (int step = 0; step < noncentred_newton_step_limit; ++step) {
    const auto [g, ge, c, ce, cee] =
        sum_in_chunks<5>(ws.workers, T, ws.partials, [&](int32_t b, int32_t e) {
          double g = 0, ge = 0, c = 0, ce = 0, cee = 0;
          for (int32_t t = b; t < e; ++t) {
            const observation_slope o = observation_derivatives(model, t, x.sigma * eta[t] + x.mu);
            g += o.gradient;
            ge += o.gradient * eta[t];
            c += o.curvature;
            ce += o.curvature * eta[t];
            cee += (o.curvature * eta[t]) * eta[t];
          }
          return std::array<double, 5>{g, ge, c, ce, cee};
        });
    const double s2 = x.sigma * x.sigma;
    const double g_mu = g - (x.mu - s.mu_mean) / s.mu_var;
    const double g_sigma = ge - shape_term / x.sigma + (s.sigma2_rate * 2) / (s2 * x.sigma);
    // The curvatures are added with a plus sign, as negative second derivatives of the observation
    // terms in h_t; weighting by eta_t gives the cross and sigma entries.
    P.a = c + 1 / s.mu_var;
    P.b = ce;
    P.c = cee + std::max(0.0, (s.sigma2_rate * 6) / (s2 * s2) - shape_term / s2);
    if (!newton_step(x, g_mu, g_sigma, P)) {
      break;
    }
  }
  return x;
}

// The quadratic form d' P d; the off-diagonal entry occurs twice in P, hence the factor 2.
double precision_form(const precision2& P, double d_mu, double d_sigma) {
  return (P.a * d_mu * d_mu + P.c * d_sigma * d_sigma) + (P.b * d_mu * d_sigma) * 2;
}

template <typename Model>
void interweave(const Model& model, int32_t T, const sampler_settings& s, model_state& state,
                stream& chain_rng, std::vector<double>& current_obs, noncentred_workspace& ws) {
  // An empty series leaves the state and the random stream untouched.
  if (T <= 0) {
    return;
  }
  double* h = state.h.memptr();
  double* eta = ws.eta.data();
  // Zero sums are asked for: the call serves only to share the loop out among the workers.
  sum_in_chunks<0>(ws.workers, T, ws.partials, [&](int32_t b, int32_t e) {
    for (int32_t t = b; t < e; ++t) {
      eta[t] = (h[t] - state.mu) / state.sigma;
    }
    return std::array<double, 0>{};
  });
  precision2 P{0, 0, 0};
  // The search uses eta, y and the settings but not state.mu or state.sigma, so the proposal law
  // is the same seen from the old point and from the new one, as the acceptance ratio below
  // assumes.
  const point2 m = find_noncentred_mode(model, eta, T, s, P, ws);

  // Proposal m + L'^{-1} z for P = L L'.
  const double l11 = std::sqrt(P.a);
  // For P with a = 4, b = 2, c = 5 the factor is l11 = 2, l21 = 1, l22 = 2. Back-substitution of z
  // = (1, 2) then gives v2 = 1 and v1 = 0.
  const double l21 = P.b / l11;
  const double l22 = std::sqrt(P.c - l21 * l21);
  const double z1 = draw_normal(chain_rng);
  const double z2 = draw_normal(chain_rng);
  const double v2 = z2 / l22;
  const double v1 = (z1 - l21 * v2) / l11;
  const point2 x{m.mu + v1, m.sigma + v2};
  // Drawn before the test on sigma, so a dropped proposal uses up as many random numbers as one
  // that is compared.
  const double log_u = std::log(draw_uniform(chain_rng));
  // The target has no mass at sigma <= 0, so this counts as a rejection and the old state stands.
  if (!(x.sigma > 0)) {
    return;
  }

  const auto [proposal_obs, current] =
      sum_in_chunks<2>(ws.workers, T, ws.partials, [&](int32_t b, int32_t e) {
        double proposal_obs = 0, current = 0;
        for (int32_t t = b; t < e; ++t) {
          ws.proposal[t] = x.sigma * eta[t] + x.mu;
          ws.proposal_obs[t] = observation_log_density(model, t, ws.proposal[t]);
          proposal_obs += ws.proposal_obs[t];
          current += current_obs[t];
        }
        return std::array<double, 2>{proposal_obs, current};
      });
  const double log_target_ratio = (proposal_obs + noncentred_log_prior(s, x.mu, x.sigma)) -
                                  (current + noncentred_log_prior(s, state.mu, state.sigma));
  // Since x - m = L'^{-1} z, the form at the proposal is just z1^2 + z2^2; only the old point
  // needs precision_form. The normalising constants are equal and cancel.
  const double log_proposal_ratio = (z1 * z1 + z2 * z2) * (-0.5) +
                                    precision_form(P, state.mu - m.mu, state.sigma - m.sigma) * 0.5;
  // A NaN ratio compares false and so keeps the old state.
  if (log_u < log_target_ratio - log_proposal_ratio) {
    sum_in_chunks<0>(ws.workers, T, ws.partials, [&](int32_t b, int32_t e) {
      std::copy(ws.proposal.begin() + b, ws.proposal.begin() + e, h + b);
      return std::array<double, 0>{};
    });
    // The swap avoids a copy; the old terms left in ws.proposal_obs are overwritten by the next
    // proposal. Path, terms, mu, sigma and sigma2 must change together here, as the next call
    // relies on their agreement.
    current_obs.swap(ws.proposal_obs);
    state.mu = x.mu;
    state.sigma = x.sigma;
    state.sigma2 = x.sigma * x.sigma;
  }
}

}  // namespace

void interweave_mu_sigma(const arma::vec& y, const sampler_settings& s, model_state& state,
                         stream& chain_rng, std::vector<double>& current_obs,
                         noncentred_workspace& ws) {
  // The model carries k / 2, while the mode search takes k itself from s.
  interweave(log_chi_square_observations{y.memptr(), s.k * 0.5}, series_length(y), s, state,
             chain_rng, current_obs, ws);
}

void interweave_mu_sigma(const normal_return_observations& returns, int32_t T,
                         const sampler_settings& s, model_state& state, stream& chain_rng,
                         std::vector<double>& current_obs, noncentred_workspace& ws) {
  interweave(returns, T, s, state, chain_rng, current_obs, ws);
}

}  // namespace svmh
