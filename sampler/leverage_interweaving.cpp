/*
 * Redraws (mu, sigma, phi, rho) in one joint Metropolis-Hastings step that holds the path's
 * innovations fixed, so an accepted move carries the whole path and its errors with it. The
 * current path is turned into innovations, and the path is then rebuilt from them twice: at the
 * current point for the forward proposal, and at the proposed point for the target and the reverse
 * proposal. Both rebuilds write to the same workspace buffers, so the second must come last: it
 * leaves there the path that acceptance copies into the state.
 */
#include "leverage_interweaving.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "chunked_sums.h"
#include "observation_models.h"
#include "small_normal.h"

namespace svmh {

namespace {

// The bounds are strict because the code divides by sigma, sqrt(1 - phi^2) and sqrt(1 - rho^2). A
// NaN fails the comparisons and so counts as outside.
bool in_support(double sigma, double phi, double rho) {
  return sigma > 0 && phi > 0 && phi < 1 && rho > -1 && rho < 1;
}

}  // namespace

double leverage_noncentred_log_prior(const sampler_settings& s, const returns_model& model,
                                     double mu, double sigma, double phi, double rho) {
  if (!in_support(sigma, phi, rho)) {
    return -std::numeric_limits<double>::infinity();
  }
  // In rho the Beta density is (1 + rho)^(rho_a - 1) (1 - rho)^(rho_b - 1) up to a constant. With
  // rho_a = 3, rho_b = 1 and rho = 0.5 it adds 2 log 1.5 = 0.81.
  return phi_noncentred_log_prior(s, mu, sigma, phi) +
         ((model.rho_a - 1) * std::log1p(rho) + (model.rho_b - 1) * std::log1p(-rho));
}

// This has to be the exact inverse of the recursion in rebuild_path_with_leverage at the same x,
// or a rebuild at the current point would not return the current path.
void set_error_free_innovations(const double* h, const double* e, int32_t T,
                                const leverage_parameters& x, double* xi,
                                const std::optional<double>& h0_scale) {
  if (T <= 0) {
    return;
  }
  const double spread = std::sqrt(1 - x.rho * x.rho);
  xi[0] = h0_scale ? (h[0] - x.mu) / (x.sigma * std::sqrt(*h0_scale))
                   : ((h[0] - x.mu) * std::sqrt(1 - x.phi * x.phi)) / x.sigma;
  for (int32_t t = 0; t + 1 < T; ++t) {
    // With mu = 0, phi = 0.9, sigma = 0.2, h_t = 1 and h_{t+1} = 1.1, eta is (1.1 - 0.9) / 0.2 =
    // 1; with rho = -0.6 and e_t = 0.5 the innovation is then (1 + 0.3) / 0.8 = 1.625.
    const double eta = ((h[t + 1] - x.mu) - x.phi * (h[t] - x.mu)) / x.sigma;
    xi[t + 1] = is_missing_return(e[t]) ? eta : (eta - x.rho * e[t]) / spread;
  }
}

leverage_noncentred_pass rebuild_path_with_leverage(const double* z, const double* xi, int32_t T,
                                                    const leverage_parameters& x, double* h_out,
                                                    double* e_out,
                                                    const std::optional<double>& h0_scale) {
  const double mu = x.mu, sigma = x.sigma, phi = x.phi, rho = x.rho;
  const double spread = std::sqrt(1 - rho * rho);
  const double q = 1 - phi * phi;
  const double root_q = std::sqrt(q);
  leverage_noncentred_pass p{};
  if (T <= 0) {
    return p;
  }
  double h = mu + (sigma * xi[0]) / root_q;
  // J is dh_0/dx. The phi entry differentiates (1 - phi^2)^(-1/2), which gives phi / (1 -
  // phi^2)^(3/2); rho does not enter h_0, so its entry starts at 0.
  double J[4] = {1, xi[0] / root_q, ((sigma * xi[0]) * phi) / (q * root_q), 0};
  if (h0_scale) {  // h_0's law free of phi
    const double root_c = std::sqrt(*h0_scale);
    h = mu + (sigma * xi[0]) * root_c;
    J[1] = xi[0] * root_c;
    J[2] = 0;
  }
  double c00 = 0, c10 = 0, c11 = 0, c20 = 0, c21 = 0, c22 = 0, c30 = 0, c31 = 0, c32 = 0, c33 = 0;
  for (int32_t t = 0;; ++t) {
    const double zt = z[t];
    const bool missing = is_missing_return(zt);
    // The missing marker of z is passed on into the errors, so that later tests on e find the same
    // missing days.
    const double e = missing ? zt : leverage_standardised(zt, h);
    h_out[t] = h;
    e_out[t] = e;
    if (!missing) {
      const double half_e2 = (e * e) * 0.5;
      // The slope of -h/2 - z^2 exp(-h)/2 in h. For e = 2, half_e2 is 2, the slope 1.5 and the
      // curvature weight 2.
      const double slope = half_e2 - 0.5;
      p.log_density += h * (-0.5) - half_e2;
      p.gradient[0] += slope * J[0];
      p.gradient[1] += slope * J[1];
      p.gradient[2] += slope * J[2];
      p.gradient[3] += slope * J[3];
      const double c0 = half_e2 * J[0], c1 = half_e2 * J[1], c2 = half_e2 * J[2],
                   c3 = half_e2 * J[3];
      c00 += c0 * J[0];
      c10 += c1 * J[0];
      c11 += c1 * J[1];
      c20 += c2 * J[0];
      c21 += c2 * J[1];
      c22 += c2 * J[2];
      c30 += c3 * J[0];
      c31 += c3 * J[1];
      c32 += c3 * J[2];
      c33 += c3 * J[3];
    }
    // Leaves before xi[t + 1] is read, which on the last day would lie past the end.
    if (t + 1 == T) {
      break;
    }
    const double innovation = xi[t + 1];
    // Taken before h is overwritten, since the phi entry of J needs day t's deviation and not the
    // next day's.
    const double d = h - mu;
    if (missing) {
      h = (mu + phi * d) + sigma * innovation;
      J[0] = phi * J[0] + (1 - phi);
      J[1] = phi * J[1] + innovation;
      J[2] = phi * J[2] + d;
      J[3] = phi * J[3];
    } else {
      const double shock = rho * e + spread * innovation;
      // A higher h_t shrinks e_t at the rate e_t/2, which feeds back through the shock. With phi =
      // 0.95, sigma = 0.2, rho = -0.5 and e = 2 the factor is 0.95 + 0.1 = 1.05, so sensitivities
      // can grow over a day even though phi < 1.
      const double carry = phi - ((sigma * rho) * e) * 0.5;
      h = (mu + phi * d) + sigma * shock;
      J[0] = carry * J[0] + (1 - phi);
      J[1] = carry * J[1] + shock;
      J[2] = carry * J[2] + d;
      J[3] = carry * J[3] + sigma * (e - (rho * innovation) / spread);
    }
  }
  const double lower[4][4] = {
      {c00, 0, 0, 0}, {c10, c11, 0, 0}, {c20, c21, c22, 0}, {c30, c31, c32, c33}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      p.information[i][j] = j <= i ? lower[i][j] : lower[j][i];
    }
  }
  return p;
}

namespace {

constexpr int n_coordinates = 4;
using point4 = small_point<n_coordinates>;
using matrix4 = small_matrix<n_coordinates>;

// The held ones of x = (mu, sigma, phi, rho).
void set_held(const held_parameters& h, held_coordinates<n_coordinates>& held) {
  // The indices must follow the order of the coordinates in parameters_at.
  held[0] = h.mu.has_value();
  held[1] = h.sigma.has_value();
  held[2] = h.phi.has_value();
  held[3] = h.rho.has_value();
}

leverage_parameters parameters_at(const point4& x) {
  return {x[0], x[1], x[2], x[3]};
}

// The gradient of the conditional's log-density and the factor of the
// proposal's precision at x, from the pass there. False where that is not
// positive definite.
bool gradient_and_factor(const sampler_settings& st, const returns_model& model,
                         const leverage_noncentred_pass& p, const point4& x, point4& gradient,
                         matrix4& factor) {
  const double mu = x[0], sigma = x[1], phi = x[2], rho = x[3];
  // The prior is on sigma^2 but the coordinate is sigma: the change of variable turns the
  // inverse-gamma power into sigma^-(2 shape + 1), whose exponent this is.
  const double shape_term = st.sigma2_shape * 2 + 1;
  const double s2 = sigma * sigma;
  const bool gamma_law = st.sigma2_law == sigma2_prior::gamma;
  gradient[0] = p.gradient[0] - (mu - st.mu_mean) / st.mu_var;
  gradient[1] = gamma_law
                    ? p.gradient[1] - sigma / st.sigma2_B
                    : p.gradient[1] - shape_term / sigma + (st.sigma2_rate * 2) / (s2 * sigma);
  gradient[2] = p.gradient[2] + (st.phi_a - 1) / (1 + phi) - (st.phi_b - 1) / (1 - phi);
  gradient[3] = p.gradient[3] + ((model.rho_a - 1) / (1 + rho) - (model.rho_b - 1) / (1 - rho));
  const double prior[n_coordinates] = {
      1 / st.mu_var,
      gamma_law ? 1 / st.sigma2_B : (st.sigma2_rate * 6) / (s2 * s2) - shape_term / s2,
      (st.phi_a - 1) / ((1 + phi) * (1 + phi)) + (st.phi_b - 1) / ((1 - phi) * (1 - phi)),
      (model.rho_a - 1) / ((1 + rho) * (1 + rho)) + (model.rho_b - 1) / ((1 - rho) * (1 - rho))};
  matrix4 P;
  for (int i = 0; i < n_coordinates; ++i) {
    for (int j = 0; j < n_coordinates; ++j) {
      P[i][j] = p.information[i][j];
    }
    // The inverse-gamma curvature turns negative once sigma^2 exceeds 6 rate / (2 shape + 1), for
    // example above 0.05 with shape 2.5 and rate 0.05. Such a term counts as 0, so that it cannot
    // spoil the precision's definiteness.
    P[i][i] += std::max(0.0, prior[i]);
  }
  held_coordinates<n_coordinates> held;
  set_held(st.held, held);
  hold_coordinates(held, gradient, P);
  return cholesky(P, factor);
}

// The proposal's law from x: centred one Newton step from x, the step halved
// until it lands inside the support. False where it has no such law.
bool newton_proposal(const sampler_settings& st, const returns_model& model,
                     const leverage_noncentred_pass& p, const point4& x, point4& centre,
                     matrix4& factor) {
  point4 g;
  // The same rule gives the forward and the reverse law, so it may depend only on the settings,
  // the point and the pass made there.
  if (!gradient_and_factor(st, model, p, x, g, factor)) {
    return false;
  }
  return newton_step_inside(
      factor, g, x, [](const point4& c) { return in_support(c[1], c[2], c[3]); }, centre);
}

// The observed days' terms of the current path and errors.
double current_log_density(const double* z, const double* h, const double* e, int32_t T) {
  // Summed from the stored path and errors, not taken from the pass at the current point, whose
  // rebuilt path may differ from them by rounding.
  double sum = 0;
  for (int32_t t = 0; t < T; ++t) {
    if (!is_missing_return(z[t])) {
      sum += h[t] * (-0.5) - (e[t] * e[t]) * 0.5;
    }
  }
  return sum;
}

}  // namespace

bool interweave_with_leverage(const arma::vec& z, const sampler_settings& s,
                              const returns_model& model, model_state& state, double& rho,
                              arma::vec& e, stream& chain_rng, phi_noncentred_workspace& ws) {
  const int32_t T = series_length(z);
  const held_parameters& held = s.held;
  // With nothing free to move, the step returns before it touches the stream.
  if (T <= 0 || (held.mu && held.sigma && held.phi && held.rho)) {
    return false;
  }
  double* h = state.h.memptr();
  double* xi = ws.u.data();
  double* rebuilt = ws.proposal.data();
  double* rebuilt_e = ws.proposal_obs.data();
  const point4 current = {state.mu, state.sigma, state.phi, rho};
  set_error_free_innovations(h, e.memptr(), T, parameters_at(current), xi, s.h0_scale);
  const leverage_noncentred_pass here =
      rebuild_path_with_leverage(z.memptr(), xi, T, parameters_at(current), rebuilt, rebuilt_e,
                                 s.h0_scale);
  point4 m;
  matrix4 L;
  const bool forward = newton_proposal(s, model, here, current, m, L);
  point4 normals;
  // The normals and the uniform are drawn even when there is no forward law, so the calls made on
  // the stream do not depend on whether the factorisation worked.
  for (double& v : normals) {
    v = draw_normal(chain_rng);
  }
  held_coordinates<n_coordinates> held_ones;
  set_held(held, held_ones);
  hold_normals(held_ones, normals);
  const double log_u = std::log(draw_uniform(chain_rng));
  if (!forward) {
    return false;
  }
  point4 x;
  offset_by_factor(L, m, normals, x);
  // The centre lies inside the support but the normal offset can leave it, say from phi = 0.99 to
  // 1.01. The target is zero there, so rejecting is exact.
  if (!in_support(x[1], x[2], x[3])) {
    return false;
  }
  // The reverse proposal's law, from x; its pass keeps the path rebuilt at x.
  const leverage_noncentred_pass there =
      rebuild_path_with_leverage(z.memptr(), xi, T, parameters_at(x), rebuilt, rebuilt_e, s.h0_scale);
  point4 m_back;
  matrix4 L_back;
  if (!newton_proposal(s, model, there, x, m_back, L_back)) {
    return false;  // no move back from x: the reverse proposal has no density
  }
  // No Jacobian or density of xi appears: xi is held fixed and its standard normal law does not
  // involve x, so it cancels.
  const double log_target_ratio =
      (there.log_density + leverage_noncentred_log_prior(s, model, x[0], x[1], x[2], x[3])) -
      (current_log_density(z.memptr(), h, e.memptr(), T) +
       leverage_noncentred_log_prior(s, model, current[0], current[1], current[2], current[3]));
  const double log_proposal_ratio =
      normal_log_density(L, m, x) - normal_log_density(L_back, m_back, current);
  // A NaN in either ratio makes the comparison false, which rejects the proposal.
  if (log_u < log_target_ratio - log_proposal_ratio) {
    // Path, errors and parameters are replaced together; sigma2 must stay the square of sigma,
    // since the path sweep reads both.
    std::copy(rebuilt, rebuilt + T, h);
    std::copy(rebuilt_e, rebuilt_e + T, e.memptr());
    state.mu = x[0];
    state.sigma = x[1];
    state.sigma2 = x[1] * x[1];
    state.phi = x[2];
    rho = x[3];
    return true;
  }
  return false;
}

}  // namespace svmh
