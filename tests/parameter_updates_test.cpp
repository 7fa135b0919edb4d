#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "parameter_updates.h"
#include "test_support.h"

using namespace svmh;

namespace {

const arma::vec fixed_path{-0.4, 0.1, 0.35, -0.2, -0.6, 0.05, 0.5, 0.3, -0.1, 0.2};
const int32_t T = 10;

// Twice the log of the model's density of the path h given (phi, mu, sigma2),
// up to terms free of mu and sigma2: the stationary first point plus the
// transitions.
// b is the first point's precision factor, 1 - phi^2 when it is stationary.
double path_quadratic(const arma::vec& h, double phi, double mu, double b) {
  double q = b * (h(0) - mu) * (h(0) - mu);
  for (arma::uword t = 1; t < h.n_elem; ++t) {
    const double e = h(t) - mu - phi * (h(t - 1) - mu);
    q += e * e;
  }
  return q;
}

TEST(DrawMu, DrawsFromTheNormalConditionalLawUnderEitherLawOfTheFirstPoint) {
  const double phi = 0.7, sigma = 0.3, mu_mean = 0.2, mu_var = 4.0;
  // h_0 stationary, or N(mu, 3 sigma2): b = 1 - phi^2 or 1/3.
  const std::optional<double> laws[] = {std::nullopt, 3.0};
  for (const std::optional<double>& h0_scale : laws) {
    const double b = h0_scale ? 1 / *h0_scale : 1 - phi * phi;
    // The conditional of mu is normal, so its log density is a parabola whose
    // curvature and vertex follow from three evaluations.
    auto log_density = [&](double mu) {
      return -0.5 * path_quadratic(fixed_path, phi, mu, b) / (sigma * sigma) -
             0.5 * (mu - mu_mean) * (mu - mu_mean) / mu_var;
    };
    const double f0 = log_density(0), f1 = log_density(1), fm = log_density(-1);
    const double precision = -(f1 - 2 * f0 + fm);
    const double mean = ((f1 - fm) / 2) / precision;

    stream rng(17u);
    const int n = 200000;
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
      model_state s{phi, 99.0, sigma, sigma * sigma, fixed_path};
      draw_mu(s, T, mu_mean, mu_var, rng, h0_scale);
      sum += s.mu;
      sum2 += s.mu * s.mu;
    }
    const double got_mean = sum / n, got_var = sum2 / n - got_mean * got_mean;
    const double variance = 1 / precision;
    EXPECT_NEAR(got_mean, mean, 4.5 * std::sqrt(variance / n)) << h0_scale.has_value();
    EXPECT_NEAR(got_var, variance, 4.5 * variance * std::sqrt(2.0 / n)) << h0_scale.has_value();
  }
}

TEST(DrawSigma, InverseVarianceFollowsTheGammaConditionalLaw) {
  const double phi = 0.7, mu = 0.05, shape = 2.5, rate = 0.025;
  const double alpha = shape + T / 2.0;
  const double beta = rate + 0.5 * path_quadratic(fixed_path, phi, mu, 1 - phi * phi);  // a rate

  stream rng(23u);
  const int n = 200000;
  double sum = 0, sum2 = 0;
  for (int i = 0; i < n; ++i) {
    model_state s{phi, mu, 1.0, 1.0, fixed_path};
    draw_sigma(s, T, shape, rate, rng);
    ASSERT_EQ(s.sigma2, s.sigma * s.sigma);
    const double g = 1 / s.sigma2;
    sum += g;
    sum2 += g * g;
  }
  const double got_mean = sum / n, got_var = sum2 / n - got_mean * got_mean;
  const double mean = alpha / beta, variance = alpha / (beta * beta);
  EXPECT_NEAR(got_mean, mean, 4.5 * std::sqrt(variance / n));
  // The variance of a gamma sample variance: (kurtosis excess 6/alpha + 2) / n.
  EXPECT_NEAR(got_var, variance, 4.5 * variance * std::sqrt((6 / alpha + 2) / n));
}

TEST(DrawSigma, GammaLawChainSamplesItsConditional) {
  // sigma2 ~ Gamma(1/2, rate 1/(2B)) times the path's density in sigma2,
  // sigma2^(-T/2) exp(-Q/(2 sigma2)), on a grid; B small enough that the
  // prior's exp(-sigma2/(2B)) weighs on the conditional.
  const double phi = 0.7, mu = 0.05, B = 0.02;
  const double Q = path_quadratic(fixed_path, phi, mu, 1 - phi * phi);
  auto log_density = [&](double v) {
    return -(T + 1) * 0.5 * std::log(v) - Q / (2 * v) - v / (2 * B);
  };
  const moments exact = moments_by_quadrature(log_density, 1e-6, 2.0);
  ASSERT_LT(std::sqrt(exact.variance) * 10 + exact.mean, 2.0);

  model_state s{phi, mu, 0.3, 0.09, fixed_path};
  stream rng(29u);
  std::vector<double> v, v2;
  int accepted = 0;
  const int n = 400000;
  for (int i = 0; i < n; ++i) {
    accepted += draw_sigma_gamma_prior(s, T, B, sum_path_deviations(fixed_path, T, mu, phi), rng);
    ASSERT_EQ(s.sigma2, s.sigma * s.sigma);
    v.push_back(s.sigma2);
    v2.push_back(s.sigma2 * s.sigma2);
  }
  const chain_mean m1 = batch_mean(v), m2 = batch_mean(v2);
  EXPECT_NEAR(m1.mean, exact.mean, 4.5 * m1.standard_error);
  EXPECT_NEAR(m2.mean, exact.variance + exact.mean * exact.mean, 4.5 * m2.standard_error);
  // Some proposals are refused: the acceptance carries the prior's weight.
  EXPECT_LT(accepted, n * 0.95);
  EXPECT_GT(accepted, n * 0.2);
}

TEST(DrawSigmaStep, HeldSigmaKeepsItsBitsAndDrawsNothing) {
  sampler_settings settings;
  settings.held.sigma = 0.3;
  for (const sigma2_prior law : {sigma2_prior::inverse_gamma, sigma2_prior::gamma}) {
    settings.sigma2_law = law;
    model_state s{0.7, 0.05, 0.0, 0.0, fixed_path};
    hold_parameters(settings.held, s);
    set_iteration_sigma(settings, s);
    stream rng(5u), untouched(5u);
    draw_sigma_step(settings, s, T, sum_path_deviations(fixed_path, T, s.mu, s.phi), rng);
    EXPECT_EQ(s.sigma, 0.3);
    EXPECT_EQ(s.sigma2, 0.3 * 0.3);
    EXPECT_EQ(rng(), untouched());
  }
}

TEST(DrawPhi, ChainSamplesTheConditionalOfPhiOnTheUnitInterval) {
  const double mu = 0.02, sigma = 0.3, phi_a = 5.0, phi_b = 2.0;
  auto log_density = [&](double p) {
    // Beta prior on (p+1)/2, the stationary first point and the transitions.
    return (phi_a - 1) * std::log((p + 1) / 2) + (phi_b - 1) * std::log((1 - p) / 2) +
           0.5 * std::log(1 - p * p) - 0.5 * path_quadratic(fixed_path, p, mu, 1 - p * p) / (sigma * sigma);
  };
  const moments exact = moments_by_quadrature(log_density, 0.0, 1.0);

  model_state s{0.5, mu, sigma, sigma * sigma, fixed_path};
  stream rng(31u);
  std::vector<double> phi, phi2;
  for (int i = 0; i < 400000; ++i) {
    draw_phi(s, T, phi_a, phi_b, rng);
    ASSERT_GT(s.phi, 0.0);
    ASSERT_LT(s.phi, 1.0);
    phi.push_back(s.phi);
    phi2.push_back(s.phi * s.phi);
  }
  const chain_mean m1 = batch_mean(phi), m2 = batch_mean(phi2);
  EXPECT_NEAR(m1.mean, exact.mean, 4.5 * m1.standard_error);
  EXPECT_NEAR(m2.mean, exact.variance + exact.mean * exact.mean, 4.5 * m2.standard_error);
}

TEST(DrawPhi, FlatPathKeepsPhiAndStillTakesItsUniform) {
  // Every h_t equal to mu: the estimate is NaN, the proposal fails the test.
  model_state s{-0.3, 1.0, 0.2, 0.04, arma::vec(6, arma::fill::ones)};
  stream rng(5u);
  draw_phi(s, 6, 20, 1.5, rng);
  EXPECT_EQ(s.phi, -0.3);
  stream want(5u);
  draw_normal(want);
  draw_uniform(want);
  EXPECT_TRUE(rng == want);
}

TEST(DrawPhi, GivesUpWithAClearMessageWhenNoProposalCanLand) {
  // A path that flips sign at every step puts the estimate of phi at -1,
  // 141 standard deviations below 0.
  arma::vec h(200);
  for (arma::uword t = 0; t < h.n_elem; ++t) {
    h(t) = (t % 2 == 0) ? 1.0 : -1.0;
  }
  model_state s{0.5, 0.0, 0.1, 0.01, h};
  stream rng(1u);
  try {
    draw_phi(s, 200, 20, 1.5, rng);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("least-squares estimate of phi is -1 "), std::string::npos) << message;
    EXPECT_NE(message.find("standard deviation is 0.00708881."), std::string::npos) << message;
    EXPECT_NE(message.find("2*phi01_init - 1"), std::string::npos) << message;
  }
  EXPECT_EQ(s.phi, 0.5);
}

}  // namespace
