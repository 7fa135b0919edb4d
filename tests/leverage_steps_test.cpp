// The parameter steps of the models on the returns with leverage: the
// centred draws of (phi, sigma, rho) and mu given the path, the draw of
// (mu, sigma, phi, rho) given the path's innovations, and nu with the scales
// of Student-t errors. Each is checked against the model's laws written out
// here, not against the step's own formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "leverage_interweaving.h"
#include "leverage_scales.h"
#include "leverage_updates.h"
#include "observation_models.h"
#include "streams.h"

using namespace svmh;

namespace {

const double missing = std::numeric_limits<double>::quiet_NaN();
const double pi = 3.14159265358979323846;

double log_normal(double x, double mean, double variance) {
  return -0.5 * std::log(2 * pi * variance) - 0.5 * (x - mean) * (x - mean) / variance;
}

// log of the density of x when (x + 1)/2 ~ Beta(a, b).
double log_beta_of_pm1(double x, double a, double b) {
  return (a - 1) * std::log((1 + x) / 2) + (b - 1) * std::log((1 - x) / 2) + std::lgamma(a + b) -
         std::lgamma(a) - std::lgamma(b) - std::log(2.0);
}

// log of the density of sigma when 1/sigma^2 ~ Gamma(shape, rate).
double log_sigma_prior(double sigma, double shape, double rate) {
  const double g = 1 / (sigma * sigma);
  return shape * std::log(rate) - std::lgamma(shape) + (shape - 1) * std::log(g) - rate * g +
         std::log(2 / (sigma * sigma * sigma));
}

// The priors of validation's persistent design, rho's of equity returns.
sampler_settings settings_of_tests() {
  sampler_settings s;
  s.phi_a = 20;
  s.phi_b = 3;
  s.mu_mean = -1;
  s.mu_var = 0.5;
  s.sigma2_shape = 5;
  s.sigma2_rate = 0.25;
  return s;
}

returns_model leverage_model() {
  returns_model m;
  m.leverage = true;
  m.rho_a = 2;
  m.rho_b = 6;
  return m;
}

// log p(h, z | mu, sigma, phi, rho) + log prior, up to a constant: the
// stationary h_0, each transition's normal law, and each observed day's
// z_t exp(-h_t/2) given its next shock, N(rho eta_t, 1 - rho^2) (the last
// day's N(0, 1) holds no parameter).
double path_log_posterior(const sampler_settings& s, const returns_model& m, const arma::vec& h,
                          const arma::vec& z, double mu, double sigma, double phi, double rho) {
  double lp = log_normal(mu, s.mu_mean, s.mu_var) +
              log_sigma_prior(sigma, s.sigma2_shape, s.sigma2_rate) +
              log_beta_of_pm1(phi, s.phi_a, s.phi_b) + log_beta_of_pm1(rho, m.rho_a, m.rho_b);
  lp += log_normal(h(0), mu, sigma * sigma / (1 - phi * phi));
  for (arma::uword t = 0; t + 1 < h.n_elem; ++t) {
    lp += log_normal(h(t + 1), mu + phi * (h(t) - mu), sigma * sigma);
    if (!std::isnan(z(t))) {
      const double eta = (h(t + 1) - mu - phi * (h(t) - mu)) / sigma;
      lp += log_normal(z(t) * std::exp(-h(t) / 2), rho * eta, 1 - rho * rho);
    }
  }
  return lp;
}

struct path_fixture {
  arma::vec h, z, e;
};

path_fixture fixture_path() {
  path_fixture f;
  f.h = {-0.6, -1.3, -0.9, -1.7, -1.1, -0.4, -1.2, -0.8};
  f.z = {0.9, -1.4, missing, 0.0, 2.1, -0.3, -1.8, 0.6};
  f.e = arma::vec(f.z.n_elem);
  set_standardised_errors(f.z, f.h, f.e);
  return f;
}

// The target of the centred step differs from the path's law, written out,
// by a constant in (phi, sigma, rho), whatever the centre of the sums.
TEST(LeverageCentred, TargetIsThePathsLawUpToAConstant) {
  const sampler_settings s = settings_of_tests();
  const returns_model m = leverage_model();
  const path_fixture f = fixture_path();
  const double mu = -1.1;
  std::vector<double> partials;
  const leverage_transition_sums sums = sum_leverage_transitions(f.h, f.e, mu, nullptr, partials);
  struct point {
    double phi, sigma, rho;
  };
  const point points[] = {{0.8, 0.4, -0.3}, {0.95, 0.2, -0.7}, {0.3, 0.9, 0.5}, {0.99, 0.05, 0.0}};
  const double base =
      leverage_centred_log_target(s, m, sums, points[0].phi, points[0].sigma, points[0].rho);
  const double base_written =
      path_log_posterior(s, m, f.h, f.z, mu, points[0].sigma, points[0].phi, points[0].rho);
  for (const point& p : points) {
    const double got = leverage_centred_log_target(s, m, sums, p.phi, p.sigma, p.rho) - base;
    const double want =
        path_log_posterior(s, m, f.h, f.z, mu, p.sigma, p.phi, p.rho) - base_written;
    EXPECT_NEAR(got, want, 1e-9) << "phi " << p.phi << " sigma " << p.sigma << " rho " << p.rho;
  }
  EXPECT_EQ(leverage_centred_log_target(s, m, sums, 1.0, 0.3, 0.0),
            -std::numeric_limits<double>::infinity());
  EXPECT_EQ(leverage_centred_log_target(s, m, sums, 0.5, 0.3, -1.0),
            -std::numeric_limits<double>::infinity());
}

// Means of (mu, sigma, phi, rho) under a law given by its log-density on a
// grid of midpoints over mu in [mu_lo, mu_hi], sigma in (0, sigma_hi),
// phi in (0, 1), rho in (-1, 1).
struct grid_means {
  double mu, sigma, phi, rho;
};

grid_means means_on_grid(int n, double mu_lo, double mu_hi, double sigma_hi,
                         const std::function<double(double, double, double, double)>& log_p) {
  // The log-density's largest value, so that exp does not underflow.
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(n) * n * n * n);
  double top = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) {
        for (int l = 0; l < n; ++l) {
          const double v = log_p(mu_lo + (i + 0.5) * (mu_hi - mu_lo) / n, (j + 0.5) * sigma_hi / n,
                                 (k + 0.5) / n, -1 + (l + 0.5) * 2 / n);
          values.push_back(v);
          top = std::max(top, v);
        }
      }
    }
  }
  double mass = 0, m_mu = 0, m_sigma = 0, m_phi = 0, m_rho = 0;
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) {
        for (int l = 0; l < n; ++l) {
          const double w = std::exp(values[at++] - top);
          mass += w;
          m_mu += w * (mu_lo + (i + 0.5) * (mu_hi - mu_lo) / n);
          m_sigma += w * ((j + 0.5) * sigma_hi / n);
          m_phi += w * ((k + 0.5) / n);
          m_rho += w * (-1 + (l + 0.5) * 2 / n);
        }
      }
    }
  }
  return {m_mu / mass, m_sigma / mass, m_phi / mass, m_rho / mass};
}

// Batch means of a chain's four quantities against the grid's, within 4.5
// standard errors (and the grid's own error).
template <typename Step>
void expect_chain_means(const grid_means& exact, model_state& st, double& rho, Step&& step,
                        double grid_error) {
  const int batches = 100, per_batch = 3000;
  double sum[4] = {}, sum2[4] = {};
  for (int b = 0; b < batches; ++b) {
    double batch[4] = {};
    for (int i = 0; i < per_batch; ++i) {
      step();
      batch[0] += st.mu;
      batch[1] += st.sigma;
      batch[2] += st.phi;
      batch[3] += rho;
    }
    for (int q = 0; q < 4; ++q) {
      sum[q] += batch[q] / per_batch;
      sum2[q] += (batch[q] / per_batch) * (batch[q] / per_batch);
    }
  }
  const double want[4] = {exact.mu, exact.sigma, exact.phi, exact.rho};
  const char* names[4] = {"mu", "sigma", "phi", "rho"};
  for (int q = 0; q < 4; ++q) {
    const double mean = sum[q] / batches;
    const double se = std::sqrt((sum2[q] / batches - mean * mean) / (batches - 1));
    EXPECT_LT(std::fabs(mean - want[q]), 4.5 * se + grid_error)
        << names[q] << ": chain " << mean << ", grid " << want[q] << ", se " << se;
  }
}

// With the path held, the centred draws of (phi, sigma, rho) and of mu leave
// the conditional given the path invariant: their chain's means are the
// grid's. A dropped Jacobian of the proposal, a missing day's transition
// taken as an observed one, or h_0's law left out moves them by many
// standard errors.
TEST(LeverageCentred, DrawsHaveTheConditionalLawGivenThePath) {
  const sampler_settings s = settings_of_tests();
  const returns_model m = leverage_model();
  const path_fixture f = fixture_path();
  const grid_means exact =
      means_on_grid(48, -4, 2, 1.5, [&](double mu, double sigma, double phi, double rho) {
        return path_log_posterior(s, m, f.h, f.z, mu, sigma, phi, rho);
      });
  model_state st{0.7, -1.0, 0.4, 0.16, f.h};
  double rho = -0.2;
  stream rng(17u);
  std::vector<double> partials;
  expect_chain_means(
      exact, st, rho,
      [&] {
        const leverage_transition_sums sums =
            sum_leverage_transitions(st.h, f.e, st.mu, nullptr, partials);
        draw_phi_sigma_rho_with_leverage(s, m, sums, st, rho, rng);
        draw_mu_with_leverage(s, sums, st, rho, rng);
        ASSERT_EQ(st.sigma2, st.sigma * st.sigma);
      },
      2e-3);
}

// The rebuilding from the innovations: at the path's own parameters it gives
// the path back with its errors; the pass's gradient is that of its sum of
// the days' terms, by central differences.
TEST(LeverageInterweaving, RebuildsThePathAndTheSlopeOfItsTerms) {
  const path_fixture f = fixture_path();
  const int32_t T = static_cast<int32_t>(f.h.n_elem);
  const leverage_parameters x{-1.0, 0.45, 0.85, -0.6};
  std::vector<double> xi(T), h(T), e(T);
  set_error_free_innovations(f.h.memptr(), f.e.memptr(), T, x, xi.data());
  const leverage_noncentred_pass p =
      rebuild_path_with_leverage(f.z.memptr(), xi.data(), T, x, h.data(), e.data());
  for (int32_t t = 0; t < T; ++t) {
    EXPECT_NEAR(h[t], f.h(t), 1e-12) << t;
    if (std::isnan(f.z(t))) {
      EXPECT_TRUE(std::isnan(e[t])) << t;
    } else {
      EXPECT_NEAR(e[t], f.e(t), 1e-12) << t;
    }
  }
  auto terms_at = [&](leverage_parameters y) {
    return rebuild_path_with_leverage(f.z.memptr(), xi.data(), T, y, h.data(), e.data())
        .log_density;
  };
  for (int i = 0; i < 4; ++i) {
    leverage_parameters up = x, down = x;
    double* u = i == 0 ? &up.mu : i == 1 ? &up.sigma : i == 2 ? &up.phi : &up.rho;
    double* d = i == 0 ? &down.mu : i == 1 ? &down.sigma : i == 2 ? &down.phi : &down.rho;
    *u += 1e-6;
    *d -= 1e-6;
    EXPECT_NEAR(p.gradient[i], (terms_at(up) - terms_at(down)) / 2e-6, 1e-6) << "coordinate " << i;
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(p.information[i][j], p.information[j][i]);
    }
  }
}

std::vector<double> error_free_innovations(const model_state& st, double rho, const arma::vec& e) {
  std::vector<double> xi(st.h.n_elem);
  set_error_free_innovations(st.h.memptr(), e.memptr(), static_cast<int32_t>(st.h.n_elem),
                             {st.mu, st.sigma, st.phi, rho}, xi.data());
  return xi;
}

// Each step leaves the innovations where they were (to rounding), the errors
// those of the new path bit for bit, and sigma2 = sigma^2; and it moves.
TEST(LeverageInterweaving, KeepsTheInnovationsAndTheErrors) {
  const sampler_settings s = settings_of_tests();
  const returns_model m = leverage_model();
  const int32_t T = 200;
  stream rng(23u);
  model_state st{0.9, -1.0, 0.3, 0.09, arma::vec(T)};
  double rho = -0.5;
  arma::vec z(T);
  st.h(0) = -1.0;
  for (int32_t t = 0; t < T; ++t) {
    const double eta = draw_normal(rng);
    const double error = rho * eta + std::sqrt(1 - rho * rho) * draw_normal(rng);
    z(t) = t % 17 == 5 ? missing : std::exp(st.h(t) / 2) * error;
    if (t + 1 < T) {
      st.h(t + 1) = -1.0 + 0.9 * (st.h(t) + 1.0) + 0.3 * eta;
    }
  }
  arma::vec e(T);
  set_standardised_errors(z, st.h, e);
  phi_noncentred_workspace ws = make_phi_noncentred_workspace(T);
  int moves = 0;
  const int steps = 200;
  for (int i = 0; i < steps; ++i) {
    const std::vector<double> before = error_free_innovations(st, rho, e);
    const double sigma = st.sigma;
    interweave_with_leverage(z, s, m, st, rho, e, rng, ws);
    moves += st.sigma != sigma;
    const std::vector<double> after = error_free_innovations(st, rho, e);
    for (int32_t t = 0; t < T; ++t) {
      ASSERT_NEAR(after[t], before[t], 1e-9) << "step " << i << ", t " << t;
      const double want = leverage_standardised(z(t), st.h(t));
      if (std::isnan(z(t))) {
        ASSERT_TRUE(std::isnan(e(t)));
      } else {
        ASSERT_EQ(e(t), want) << "step " << i << ", t " << t;
      }
    }
    ASSERT_EQ(st.sigma2, st.sigma * st.sigma);
    ASSERT_TRUE(st.phi > 0 && st.phi < 1 && st.sigma > 0 && rho > -1 && rho < 1);
  }
  EXPECT_GT(moves, steps / 5) << moves;
}

// Run alone, the step keeps xi and so samples x from its conditional given xi
// and the z-scores: the prior times each observed day's normal law at the path
// rebuilt from xi with the errors fed back, written out here. A wrong
// recursion, a spurious Jacobian or a term of the days left out moves the
// means by many standard errors.
TEST(LeverageInterweaving, SamplesTheConditionalGivenTheInnovations) {
  const sampler_settings s = settings_of_tests();
  const returns_model m = leverage_model();
  const arma::vec z = {0.7, missing, -1.3, 0.4};
  const double xi[4] = {0.8, -1.1, 0.5, 1.4};
  auto rebuilt = [&](double mu, double sigma, double phi, double rho, arma::vec& h) {
    h(0) = mu + sigma * xi[0] / std::sqrt(1 - phi * phi);
    for (arma::uword t = 0; t + 1 < z.n_elem; ++t) {
      const double shock = std::isnan(z(t)) ? xi[t + 1]
                                            : rho * z(t) * std::exp(-h(t) / 2) +
                                                  std::sqrt(1 - rho * rho) * xi[t + 1];
      h(t + 1) = mu + phi * (h(t) - mu) + sigma * shock;
    }
  };
  arma::vec h(z.n_elem);
  const grid_means exact =
      means_on_grid(44, -3.5, 1.5, 1.5, [&](double mu, double sigma, double phi, double rho) {
        rebuilt(mu, sigma, phi, rho, h);
        double lp = log_normal(mu, s.mu_mean, s.mu_var) +
                    log_sigma_prior(sigma, s.sigma2_shape, s.sigma2_rate) +
                    log_beta_of_pm1(phi, s.phi_a, s.phi_b) + log_beta_of_pm1(rho, m.rho_a, m.rho_b);
        for (arma::uword t = 0; t < z.n_elem; ++t) {
          if (!std::isnan(z(t))) {
            lp += log_normal(z(t), 0, std::exp(h(t)));
          }
        }
        return lp;
      });
  model_state st{0.7, -1.0, 0.4, 0.16, arma::vec(z.n_elem)};
  double rho = -0.3;
  rebuilt(st.mu, st.sigma, st.phi, rho, st.h);
  arma::vec e(z.n_elem);
  set_standardised_errors(z, st.h, e);
  phi_noncentred_workspace ws = make_phi_noncentred_workspace(static_cast<int32_t>(z.n_elem));
  stream rng(29u);
  expect_chain_means(
      exact, st, rho, [&] { interweave_with_leverage(z, s, m, st, rho, e, rng, ws); }, 2e-3);
}

// nu's step with the scales and the scales' step leave the joint conditional
// of nu and the scales given the errors invariant: nu's mean and the first
// scale's are those of the exact law, each day's scale integrated out by
// quadrature. A Jacobian of the scales' map or the pull of the leverage mean
// left out moves them by many standard errors.
TEST(LeverageScales, NuAndTheScalesKeepTheirJointConditional) {
  returns_model model = leverage_model();
  model.errors = return_errors::student_t;
  model.nu_rate = 0.25;
  returns_state rs;
  rs.rho = -0.6;
  rs.errors = {0.3, -2.8, missing, 1.1, -0.2, 4.5};
  const arma::uword T = rs.errors.n_elem;
  rs.leverage_means = {-0.5, 0.9, 0.0, -1.2, 0.4, 0.0};
  rs.z = arma::vec(T, arma::fill::zeros);  // its length tells the last day
  rs.scales = arma::vec(T, arma::fill::ones);
  rs.moved_scales = arma::vec(T);
  rs.nu = 6;

  // The exact law on a grid of u = log(nu - 2), each day's scale by
  // quadrature over s = log l: p(u) prod_t int IG(l; nu/2, (nu-2)/2)
  // N(e_t; sqrt(l) m_t, l v_t) dl, and the first day's int l (...) dl.
  double mass = 0, m_nu = 0, m_l0 = 0;
  for (int i = 0; i < 400; ++i) {
    const double u = -4 + (i + 0.5) * 9.0 / 400;
    const double nu = 2 + std::exp(u);
    double log_w = u - model.nu_rate * (nu - 2);
    double l0 = 0;
    for (arma::uword t = 0; t < T; ++t) {
      if (std::isnan(rs.errors(t))) {
        continue;
      }
      const double v = t + 1 < T ? 1 - rs.rho * rs.rho : 1.0;
      double z_t = 0, first = 0;
      for (int k = 0; k < 800; ++k) {
        const double sl = -10 + (k + 0.5) * 20.0 / 800;
        const double l = std::exp(sl);
        const double a = nu / 2, b = (nu - 2) / 2;
        const double log_ig = a * std::log(b) - std::lgamma(a) - (a + 1) * sl - b / l;
        const double p = std::exp(log_ig + log_normal(rs.errors(t),
                                                      std::sqrt(l) * rs.leverage_means(t), l * v)) *
                         l;
        z_t += p;
        first += p * l;
      }
      log_w += std::log(z_t);
      if (t == 0) {
        l0 = first / z_t;
      }
    }
    const double w = std::exp(log_w);
    mass += w;
    m_nu += w * nu;
    m_l0 += w * l0;
  }
  const double exact_nu = m_nu / mass, exact_l0 = m_l0 / mass;

  stream rng(31u);
  const int batches = 100, per_batch = 4000;
  double sum[2] = {}, sum2[2] = {};
  for (int b = 0; b < batches; ++b) {
    double batch[2] = {};
    for (int i = 0; i < per_batch; ++i) {
      draw_nu_with_scales(model, rs, rng);
      draw_scales_with_leverage(rs, rng);
      batch[0] += rs.nu;
      batch[1] += rs.scales(0);
    }
    for (int q = 0; q < 2; ++q) {
      sum[q] += batch[q] / per_batch;
      sum2[q] += (batch[q] / per_batch) * (batch[q] / per_batch);
    }
  }
  const double want[2] = {exact_nu, exact_l0};
  const char* names[2] = {"nu", "l_0"};
  for (int q = 0; q < 2; ++q) {
    const double mean = sum[q] / batches;
    const double se = std::sqrt((sum2[q] / batches - mean * mean) / (batches - 1));
    EXPECT_LT(std::fabs(mean - want[q]), 4.5 * se + 1e-3 * want[q])
        << names[q] << ": chain " << mean << ", exact " << want[q] << ", se " << se;
  }
}

}  // namespace
