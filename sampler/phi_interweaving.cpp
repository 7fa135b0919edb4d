#include "phi_interweaving.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chunked_sums.h"
#include "innovation_recursion.h"
#include "observation_models.h"
#include "small_normal.h"

namespace svmh {

phi_noncentred_workspace make_phi_noncentred_workspace(int32_t T, worker_pool* workers) {
  const auto n = static_cast<std::size_t>(std::max(T, 0));
  phi_noncentred_workspace ws;
  ws.u.resize(n);
  ws.proposal.resize(n);
  ws.proposal_obs.resize(n);
  ws.workers = workers;
  return ws;
}

namespace {

bool in_support(double sigma, double phi) {
  return sigma > 0 && phi > 0 && phi < 1;
}

}  // namespace

double phi_noncentred_log_prior(const sampler_settings& s, double mu, double sigma, double phi) {
  if (!in_support(sigma, phi)) {
    return -std::numeric_limits<double>::infinity();
  }
  const double dm = mu - s.mu_mean;
  if (s.sigma2_law == sigma2_prior::gamma) {
    return (((dm * (-0.5)) * dm) / s.mu_var - (sigma * sigma) / (s.sigma2_B * 2)) +
           ((s.phi_a - 1) * std::log(1 + phi) + (s.phi_b - 1) * std::log(1 - phi));
  }
  return (((dm * (-0.5)) * dm) / s.mu_var - (s.sigma2_shape * 2 + 1) * std::log(sigma) -
          s.sigma2_rate / (sigma * sigma)) +
         ((s.phi_a - 1) * std::log(1 + phi) + (s.phi_b - 1) * std::log(1 - phi));
}

namespace {

// The coordinates x = (mu, sigma, phi), at indices 0, 1, 2.
constexpr int n_coordinates = 3;
using point3 = small_point<n_coordinates>;
using matrix3 = small_matrix<n_coordinates>;

// A point's observation term and its derivatives from one exponential, the
// same bits as observation_log_density and observation_derivatives.
struct observation_value {
  double log_density;
  observation_slope slope;
};

inline observation_value observation_value_and_slope(const log_chi_square_observations& m,
                                                     int32_t t, double x) {
  const double e = std::exp(m.y[t] - x);
  return {m.half_k * (m.y[t] - x) - e * 0.5, {e * 0.5 - m.half_k, e * 0.5}};
}

inline observation_value observation_value_and_slope(const normal_return_observations& m, int32_t t,
                                                     double x) {
  const double r = m.r[t];
  if (is_missing_return(r)) {
    return {0, {0, 0}};
  }
  if (r == 0) {
    return {x * (-0.5), {-0.5, 0}};
  }
  const double e = ((r * r) * std::exp(-x)) * 0.5;
  return {x * (-0.5) - e, {e - 0.5, e}};
}

// Where a pass over the path at x keeps the rebuilt path, its observation
// terms and their sum.
struct path_record {
  double* h;
  double* obs;
  double obs_sum;
};

// The gradient of the conditional's log-density at x and the factor of its
// precision there: the negative Hessian where it is positive definite, else
// the Gauss-Newton part (the observations' curvature times the path's
// derivatives squared, and the prior's curvature where it is positive).
// With c_t and g_t the observation term's curvature and slope at h_t, and
// J_t = dh_t/dx = (1, w_t, sigma w'_t), the negative Hessian is
//   sum_t c_t J_t J_t' - sum_t g_t d^2h_t/dx^2 - (the prior's Hessian),
// where d^2h_t/dx^2 has w'_t at (sigma, phi) and sigma w''_t at (phi, phi).
// The recursions in phi: w'_0 = w_0 phi / (1 - phi^2),
// w''_0 = w_0 (1 + 2 phi^2) / (1 - phi^2)^2, w'_t = w_{t-1} + phi w'_{t-1},
// w''_t = 2 w'_{t-1} + phi w''_{t-1}. The pass over the path is shared out
// among the workspace's workers in fixed chunks, each started from the
// recursion's state at its predecessor's end. False where neither is
// positive definite.
template <typename Model>
bool conditional_slope(const Model& model, const double* u, int32_t T, const sampler_settings& s,
                       const point3& x, point3& gradient, matrix3& factor, path_record* record,
                       phi_noncentred_workspace& ws) {
  const double mu = x[0], sigma = x[1], phi = x[2];
  const innovation_state first = first_state(u[0], phi, s.h0_scale);
  if (chunk_count(T) > 1) {
    find_chunk_ends(u, T, phi, first, ws.chunk_ends, ws.workers);
  }
  const auto sums = sum_in_chunks<12>(ws.workers, T, ws.partials, [&](int32_t b, int32_t e) {
    innovation_state v = chunk_start(b, first, ws.chunk_ends);
    double g0 = 0, g1 = 0, g2 = 0;
    double c00 = 0, c01 = 0, c02 = 0, c11 = 0, c12 = 0, c22 = 0;
    double r12 = 0, r22 = 0, obs_sum = 0;
    for (int32_t t = b; t < e; ++t) {
      if (t > 0) {
        v = next_state(v, phi, u[t]);
      }
      const double w = v.w;
      const double h = sigma * w + mu;
      const observation_value ov = observation_value_and_slope(model, t, h);
      const observation_slope& o = ov.slope;
      if (record != nullptr) {
        record->h[t] = h;
        record->obs[t] = ov.log_density;
        obs_sum += ov.log_density;
      }
      const double jp = sigma * v.w1;
      g0 += o.gradient;
      g1 += o.gradient * w;
      g2 += o.gradient * jp;
      c00 += o.curvature;
      c01 += o.curvature * w;
      c02 += o.curvature * jp;
      c11 += (o.curvature * w) * w;
      c12 += (o.curvature * w) * jp;
      c22 += (o.curvature * jp) * jp;
      r12 += o.gradient * v.w1;
      r22 += o.gradient * (sigma * v.w2);
    }
    return std::array<double, 12>{g0, g1, g2, c00, c01, c02, c11, c12, c22, r12, r22, obs_sum};
  });
  const double g0 = sums[0], g1 = sums[1], g2 = sums[2];
  const double c00 = sums[3], c01 = sums[4], c02 = sums[5], c11 = sums[6], c12 = sums[7],
               c22 = sums[8];
  const double r12 = sums[9], r22 = sums[10];
  if (record != nullptr) {
    record->obs_sum = sums[11];
  }
  const double shape_term = s.sigma2_shape * 2 + 1;
  const double s2 = sigma * sigma;
  const bool gamma_law = s.sigma2_law == sigma2_prior::gamma;
  gradient[0] = g0 - (mu - s.mu_mean) / s.mu_var;
  gradient[1] = gamma_law ? g1 - sigma / s.sigma2_B
                          : g1 - shape_term / sigma + (s.sigma2_rate * 2) / (s2 * sigma);
  gradient[2] = g2 + (s.phi_a - 1) / (1 + phi) - (s.phi_b - 1) / (1 - phi);
  const double prior_sigma =
      gamma_law ? 1 / s.sigma2_B : (s.sigma2_rate * 6) / (s2 * s2) - shape_term / s2;
  const double prior_phi =
      (s.phi_a - 1) / ((1 + phi) * (1 + phi)) + (s.phi_b - 1) / ((1 - phi) * (1 - phi));
  const held_coordinates<n_coordinates> held = {s.held.mu.has_value(), s.held.sigma.has_value(),
                                                s.held.phi.has_value()};
  matrix3 P = {{c00 + 1 / s.mu_var, 0, 0},
               {c01, c11 + prior_sigma, 0},
               {c02, c12 - r12, c22 - r22 + prior_phi}};
  hold_coordinates(held, gradient, P);
  if (cholesky(P, factor)) {
    return true;
  }
  P[1][1] = c11 + std::max(0.0, prior_sigma);
  P[2][1] = c12;
  P[2][2] = c22 + std::max(0.0, prior_phi);
  hold_coordinates(held, gradient, P);
  return cholesky(P, factor);
}

// The proposal's law from x: the normal law centred at the end of one Newton
// step from x, x + P^{-1} g with the gradient g and the precision P of
// conditional_slope, the step halved until sigma > 0 and 0 < phi < 1, with P
// as its precision (L its factor). False where P is not positive definite or
// no halving lands inside. `record`, when given, takes the path at x.
template <typename Model>
bool newton_proposal(const Model& model, const double* u, int32_t T, const sampler_settings& s,
                     const point3& x, point3& centre, matrix3& factor, path_record* record,
                     phi_noncentred_workspace& ws) {
  point3 g;
  if (!conditional_slope(model, u, T, s, x, g, factor, record, ws)) {
    return false;
  }
  return newton_step_inside(
      factor, g, x, [](const point3& c) { return in_support(c[1], c[2]); }, centre);
}

template <typename Model>
bool interweave(const Model& model, int32_t T, const sampler_settings& s, model_state& state,
                stream& chain_rng, std::vector<double>& current_obs, phi_noncentred_workspace& ws) {
  if (T <= 0 || (s.held.mu && s.held.sigma && s.held.phi)) {
    return false;
  }
  double* h = state.h.memptr();
  double* u = ws.u.data();
  const double mu = state.mu, sigma = state.sigma, phi = state.phi;
  set_innovations(h, T, mu, sigma, phi, u, ws.workers, s.h0_scale);

  const point3 current = {mu, sigma, phi};
  point3 m;
  matrix3 L;
  const bool forward = newton_proposal(model, u, T, s, current, m, L, nullptr, ws);

  // The proposal m + L'^{-1} z.
  point3 z;
  for (double& v : z) {
    v = draw_normal(chain_rng);
  }
  hold_normals({s.held.mu.has_value(), s.held.sigma.has_value(), s.held.phi.has_value()}, z);
  const double log_u = std::log(draw_uniform(chain_rng));
  if (!forward) {
    return false;
  }
  point3 x;
  offset_by_factor(L, m, z, x);
  if (!in_support(x[1], x[2])) {
    return false;
  }
  // The reverse proposal's law, from x; its pass keeps the path rebuilt at x.
  point3 m_back;
  matrix3 L_back;
  path_record proposal{ws.proposal.data(), ws.proposal_obs.data(), 0};
  if (!newton_proposal(model, u, T, s, x, m_back, L_back, &proposal, ws)) {
    return false;  // no move back from x: the reverse proposal has no density
  }

  const double proposal_obs = proposal.obs_sum;
  const double current_sum =
      sum_in_chunks<1>(ws.workers, T, ws.partials, [&](int32_t b, int32_t e) {
        double sum = 0;
        for (int32_t t = b; t < e; ++t) {
          sum += current_obs[t];
        }
        return std::array<double, 1>{sum};
      })[0];
  const double log_target_ratio = (proposal_obs + phi_noncentred_log_prior(s, x[0], x[1], x[2])) -
                                  (current_sum + phi_noncentred_log_prior(s, mu, sigma, phi));
  const double log_proposal_ratio =
      normal_log_density(L, m, x) - normal_log_density(L_back, m_back, current);
  if (log_u < log_target_ratio - log_proposal_ratio) {
    for_each_chunk(ws.workers, T, [&](int64_t, int32_t begin, int32_t end) {
      std::copy(ws.proposal.begin() + begin, ws.proposal.begin() + end, h + begin);
    });
    current_obs.swap(ws.proposal_obs);
    state.mu = x[0];
    state.sigma = x[1];
    state.sigma2 = x[1] * x[1];
    state.phi = x[2];
    return true;
  }
  return false;
}

}  // namespace

bool interweave_phi(const arma::vec& y, const sampler_settings& s, model_state& state,
                    stream& chain_rng, std::vector<double>& current_obs,
                    phi_noncentred_workspace& ws) {
  return interweave(log_chi_square_observations{y.memptr(), s.k * 0.5}, series_length(y), s, state,
                    chain_rng, current_obs, ws);
}

bool interweave_phi(const normal_return_observations& returns, int32_t T, const sampler_settings& s,
                    model_state& state, stream& chain_rng, std::vector<double>& current_obs,
                    phi_noncentred_workspace& ws) {
  return interweave(returns, T, s, state, chain_rng, current_obs, ws);
}

}  // namespace svmh
