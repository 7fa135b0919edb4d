/*
 * Updates phi, sigma, rho and mu of the volatility path in place, given the path and the
 * standardised errors. The errors are set first and the transitions are then reduced to sixteen
 * sums about a centre; the target density, the proposal and the draw of mu read those sums and
 * never the path. The joint draw takes its sums at centre = mu, and because it leaves the path
 * alone the same sums still serve the draw of mu after it. Once mu, the path or the errors change,
 * the sums must be taken again before the next joint draw.
 */
#include "leverage_updates.h"

#include <array>
#include <cmath>
#include <limits>

#include "chunked_sums.h"
#include "observation_models.h"
#include "small_normal.h"

namespace svmh {

// A NaN z passes through the product as NaN, which is how a missing day stays marked for the sums.
// e is written by index, so it must already have the length of z.
void set_standardised_errors(const arma::vec& z, const arma::vec& h, arma::vec& e) {
  for (arma::uword t = 0; t < z.n_elem; ++t) {
    e(t) = leverage_standardised(z(t), h(t));
  }
}

leverage_transition_sums sum_leverage_transitions(const arma::vec& h, const arma::vec& e,
                                                  double centre, worker_pool* workers,
                                                  std::vector<double>& partials) {
  const int32_t T = series_length(h);
  const double* hp = h.memptr();
  const double* ep = e.memptr();
  const auto s = sum_in_chunks<16>(workers, T - 1, partials, [&](int32_t begin, int32_t end) {
    // Slots 0 to 9 belong to observed days and 10 to 15 to missing ones; the unpacking below
    // relies on this order.
    std::array<double, 16> v{};
    for (int32_t t = begin; t < end; ++t) {
      const double a = hp[t] - centre;
      const double y = hp[t + 1] - centre;
      const double et = ep[t];
      // Missing days are kept apart for two reasons: a NaN would spoil every sum it entered, and
      // their transitions have variance sigma^2, not omega2. The last day's error is never read,
      // as it has no transition.
      if (is_missing_return(et)) {
        v[10] += 1;
        v[11] += y * y;
        v[12] += y * a;
        v[13] += a * a;
        v[14] += y;
        v[15] += a;
        continue;
      }
      v[0] += 1;
      v[1] += y * y;
      v[2] += y * a;
      v[3] += y * et;
      v[4] += a * a;
      v[5] += a * et;
      v[6] += et * et;
      v[7] += y;
      v[8] += a;
      v[9] += et;
    }
    return v;
  });
  leverage_transition_sums sums;
  sums.centre = centre;
  sums.n = s[0];
  sums.yy = s[1];
  sums.y1 = s[2];
  sums.ye = s[3];
  sums.x11 = s[4];
  sums.x1e = s[5];
  sums.ee = s[6];
  sums.y = s[7];
  sums.x1 = s[8];
  sums.e = s[9];
  sums.m = s[10];
  sums.m_yy = s[11];
  sums.m_y1 = s[12];
  sums.m_11 = s[13];
  sums.m_y = s[14];
  sums.m_1 = s[15];
  // h_0 is the target of no transition, so its deviation is carried separately for its own law.
  sums.first = T > 0 ? hp[0] - centre : 0.0;
  return sums;
}

double leverage_centred_log_target(const sampler_settings& settings, const returns_model& model,
                                   const leverage_transition_sums& s, double phi, double sigma,
                                   double rho) {
  // Written as a negated conjunction so that a NaN parameter also ends here.
  if (!(phi > 0 && phi < 1 && sigma > 0 && rho > -1 && rho < 1)) {
    return -std::numeric_limits<double>::infinity();
  }
  const double s2 = sigma * sigma;
  const double psi = sigma * rho;
  const double omega2 = s2 * (1 - rho * rho);
  const double b = first_point_precision(phi, settings.h0_scale);
  // Both branches are densities of sigma, not sigma^2, so the Jacobian 2 sigma is included. It
  // cancels the sigma^-1 of the gamma law, and turns the inverse-gamma power -(2 shape + 2) into
  // -(2 shape + 1): shape 2.5 gives -6.
  const double sigma_prior =
      settings.sigma2_law == sigma2_prior::gamma
          ? -s2 / (settings.sigma2_B * 2)
          : -(settings.sigma2_shape * 2 + 1) * std::log(sigma) - settings.sigma2_rate / s2;
  const double priors =
      ((settings.phi_a - 1) * std::log1p(phi) + (settings.phi_b - 1) * std::log1p(-phi)) +
      sigma_prior + ((model.rho_a - 1) * std::log1p(rho) + (model.rho_b - 1) * std::log1p(-rho));
  const double first = std::log(b) * 0.5 - std::log(sigma) - (b * (s.first * s.first)) / (s2 * 2);
  // The sum of (y - phi a - psi e)^2 multiplied out, so that no pass over the path is needed. One
  // transition with y = a = e = 1, phi = 0.5 and psi = 0.2 gives (1 - 1 - 0.4) + (0.25 + 0.2 +
  // 0.04) = 0.09, which is 0.3^2.
  const double observed_rss =
      ((s.yy - (phi * 2) * s.y1) - (psi * 2) * s.ye) +
      (((phi * phi) * s.x11 + ((phi * psi) * 2) * s.x1e) + (psi * psi) * s.ee);
  const double observed = -(s.n * 0.5) * std::log(omega2) - observed_rss / (omega2 * 2);
  const double missing_rss = (s.m_yy - (phi * 2) * s.m_y1) + (phi * phi) * s.m_11;
  const double missing = -s.m * std::log(sigma) - missing_rss / (s2 * 2);
  return ((priors + first) + observed) + missing;
}

namespace {

// The proposal's regression posterior: the precision P of (phi, psi) over
// omega2, its factor, the mean, and omega2's inverse-gamma shape and rate.
struct regression_posterior {
  small_matrix<2> P, L;
  small_point<2> mean;
  double shape, rate;
  bool proper;
};

// Mean and variance of x when (x + 1)/2 ~ Beta(a, b).
struct beta_moments {
  double mean, variance;
};

beta_moments moments_of_beta(double a, double b) {
  const double n = a + b;
  // With a = b = 1, the uniform law on (-1, 1), this gives mean 0 and variance 4 / (4 * 3) = 1/3.
  return {(a * 2) / n - 1, (a * b * 4) / ((n * n) * (n + 1))};
}

regression_posterior regression_posterior_of(const sampler_settings& settings,
                                             const returns_model& model,
                                             const leverage_transition_sums& s) {
  const beta_moments phi_prior = moments_of_beta(settings.phi_a, settings.phi_b);
  const beta_moments rho_prior = moments_of_beta(model.rho_a, model.rho_b);
  const double s0 = settings.sigma2_rate / (settings.sigma2_shape + 1);
  // The prior variance of phi is omega2 / d_phi, which equals the Beta law's variance when omega2
  // = s0.
  const double d_phi = s0 / phi_prior.variance;  // the prior's precision of phi, over omega2
  const double d_psi = 1 / rho_prior.variance;
  regression_posterior post{};
  // Missing days add to phi's entries only, their error counting as 0. The proposal also gives
  // them variance omega2 and leaves out h_0's law; the acceptance step makes up for both.
  post.P[0][0] = d_phi + (s.x11 + s.m_11);
  post.P[1][0] = s.x1e;
  post.P[0][1] = s.x1e;
  post.P[1][1] = d_psi + s.ee;
  const small_point<2> b = {d_phi * phi_prior.mean + (s.y1 + s.m_y1), s.ye};
  post.proper = cholesky(post.P, post.L);
  if (!post.proper) {
    return post;
  }
  cholesky_solve(post.L, b, post.mean);
  post.shape = settings.sigma2_shape + (s.n + s.m) * 0.5;
  const double explained = b[0] * post.mean[0] + b[1] * post.mean[1];
  // Prior rate plus half the residual sum of squares left at the posterior mean. The subtraction
  // can lose its digits to rounding, hence the test that follows.
  post.rate = settings.sigma2_rate +
              (((s.yy + s.m_yy) + (phi_prior.mean * phi_prior.mean) * d_phi) - explained) * 0.5;
  post.proper = post.rate > 0 && std::isfinite(post.rate);
  return post;
}

// The proposal's log-density at (phi, sigma, rho), up to a constant: that of
// (phi, psi, omega2), -(shape + 2) log omega2 - (rate + Q/2) / omega2 with Q
// the quadratic form of (phi, psi) about the mean, times the Jacobian 2 sigma^2.
double proposal_log_density(const regression_posterior& post, double phi, double sigma,
                            double rho) {
  const double psi = sigma * rho;
  const double omega2 = (sigma * sigma) * (1 - rho * rho);
  const double d0 = phi - post.mean[0];
  const double d1 = psi - post.mean[1];
  const double Q =
      (post.P[0][0] * (d0 * d0) + (post.P[1][0] * (d0 * d1)) * 2) + post.P[1][1] * (d1 * d1);
  // The power is shape + 1 from the inverse-gamma law plus 1 from the normal pair, whose
  // covariance scales with omega2. The determinant of P is dropped, being the same at both points
  // compared.
  return (-(post.shape + 2) * std::log(omega2) - (post.rate + Q * 0.5) / omega2) +
         std::log(sigma) * 2;
}

}  // namespace

namespace {

// One slice-sampling update (stepping out by `width`, at most 32 steps each
// way, then shrinking) of the coordinate x of the log-density f: exact for
// any width, which only sets how many evaluations it takes.
template <typename LogDensity>
double slice_update(double x, double width, LogDensity&& f, stream& chain_rng) {
  // x must start where f is finite: the level then lies below f(x), and points outside the
  // support, at -infinity, can never pass it.
  const double level = f(x) + std::log(draw_uniform(chain_rng));
  // The interval is placed at random around x, so that x holds no special position in it.
  double lower = x - width * draw_uniform(chain_rng);
  double upper = lower + width;
  for (int i = 0; i < 32 && f(lower) > level; ++i) {
    lower -= width;
  }
  for (int i = 0; i < 32 && f(upper) > level; ++i) {
    upper += width;
  }
  for (;;) {
    const double proposal = lower + (upper - lower) * draw_uniform(chain_rng);
    if (f(proposal) > level) {
      return proposal;
    }
    // The end on the proposal's side of x moves in, so x stays inside the interval and the
    // shrinking closes in on a point above the level.
    if (proposal < x) {
      lower = proposal;
    } else {
      upper = proposal;
    }
  }
}

// The free ones of (phi, sigma, rho), one at a time, from the exact
// conditional when some of them are held: the joint proposal cannot hold a
// coordinate. sigma is moved on log(sigma), its Jacobian sigma in the density.
void draw_free_of_phi_sigma_rho(const sampler_settings& settings, const returns_model& model,
                                const leverage_transition_sums& sums, model_state& state,
                                double& rho, stream& chain_rng) {
  // The updates below read state and rho as they stand, so each conditions on the values just
  // drawn before it.
  const auto target = [&](double phi, double sigma, double r) {
    return leverage_centred_log_target(settings, model, sums, phi, sigma, r);
  };
  if (!settings.held.phi) {
    state.phi = slice_update(
        state.phi, 0.1, [&](double p) { return target(p, state.sigma, rho); }, chain_rng);
  }
  if (!settings.held.sigma) {
    const double log_sigma = slice_update(
        std::log(state.sigma), 0.5,
        [&](double l) { return target(state.phi, std::exp(l), rho) + l; }, chain_rng);
    state.sigma = std::exp(log_sigma);
    state.sigma2 = state.sigma * state.sigma;
  }
  if (!settings.held.rho) {
    rho = slice_update(
        rho, 0.2, [&](double r) { return target(state.phi, state.sigma, r); }, chain_rng);
  }
}

}  // namespace

bool draw_phi_sigma_rho_with_leverage(const sampler_settings& settings, const returns_model& model,
                                      const leverage_transition_sums& sums, model_state& state,
                                      double& rho, stream& chain_rng) {
  const held_parameters& held = settings.held;
  if (held.phi || held.sigma || held.rho) {
    draw_free_of_phi_sigma_rho(settings, model, sums, state, rho, chain_rng);
    return !(held.phi && held.sigma && held.rho);
  }
  const regression_posterior post = regression_posterior_of(settings, model, sums);
  if (!post.proper) {
    return false;  // nothing drawn: the chain stays where it is
  }
  // The reciprocal of a gamma with scale 1/rate is inverse-gamma with that rate.
  const double omega2 = 1 / draw_gamma(chain_rng, post.shape, 1 / post.rate);
  const small_point<2> z = {draw_normal(chain_rng), draw_normal(chain_rng)};
  // Drawn before the ratio is known, so a proposal takes the same draws from the stream whether or
  // not it is accepted.
  const double log_u = std::log(draw_uniform(chain_rng));
  const small_point<2> zero = {0, 0};
  small_point<2> offset;
  offset_by_factor(post.L, zero, z, offset);
  const double spread = std::sqrt(omega2);
  const double phi = post.mean[0] + offset[0] * spread;
  const double psi = post.mean[1] + offset[1] * spread;
  // Inverts psi = sigma rho, omega2 = sigma^2 (1 - rho^2), which keeps |rho| below 1 for positive
  // omega2. For omega2 = 0.03 and psi = -0.1, sigma = sqrt(0.04) = 0.2 and rho = -0.5.
  const double sigma = std::sqrt(omega2 + psi * psi);
  const double proposed_rho = psi / sigma;
  // phi is proposed without bounds; outside (0, 1) the target is -infinity and the step is
  // refused. A NaN ratio fails the comparison too.
  const double log_ratio =
      (leverage_centred_log_target(settings, model, sums, phi, sigma, proposed_rho) -
       proposal_log_density(post, phi, sigma, proposed_rho)) -
      (leverage_centred_log_target(settings, model, sums, state.phi, state.sigma, rho) -
       proposal_log_density(post, state.phi, state.sigma, rho));
  if (log_u < log_ratio) {
    state.phi = phi;
    state.sigma = sigma;
    state.sigma2 = sigma * sigma;
    rho = proposed_rho;
    return true;
  }
  return false;
}

void draw_mu_with_leverage(const sampler_settings& settings, const leverage_transition_sums& s,
                           model_state& state, double rho, stream& chain_rng) {
  const double phi = state.phi;
  const double s2 = state.sigma * state.sigma;
  const double psi = state.sigma * rho;
  const double omega2 = s2 * (1 - rho * rho);
  const double a = 1 - phi;
  const double b = first_point_precision(phi, settings.h0_scale);
  // Works in mu - centre. Each transition holds (1 - phi) times that deviation, hence the weight
  // a^2 over its own variance: omega2 when observed, sigma^2 when missing.
  const double precision =
      ((1 / settings.mu_var + b / s2) + (s.n * (a * a)) / omega2) + (s.m * (a * a)) / s2;
  const double observed = (s.y - phi * s.x1) - psi * s.e;
  const double missing = s.m_y - phi * s.m_1;
  const double linear = (((settings.mu_mean - s.centre) / settings.mu_var + (b * s.first) / s2) +
                         (a * observed) / omega2) +
                        (a * missing) / s2;
  const double sd = 1 / std::sqrt(precision);
  const double z = draw_normal(chain_rng);
  // Adding the centre back makes the law of the draw the same whatever centre the sums used.
  state.mu = s.centre + (linear / precision + z * sd);
}

}  // namespace svmh
