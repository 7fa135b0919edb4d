// The forecast's draws against the closed-form law of an AR(1) H steps ahead.

#include <gtest/gtest.h>

#include <cmath>

#include <svmh/forecast.h>

using namespace svmh;

namespace {

// n stored draws, all at the same (phi, mu, sigma) and last h.
forecast_draws fixed_parameter_forecast(arma::uword n, double phi, double mu, double sigma,
                                        double h_T, int32_t H, double k, int32_t seed) {
  arma::mat params(n, 3);
  params.col(0).fill(phi);
  params.col(1).fill(mu);
  params.col(2).fill(sigma);
  return draw_forecasts(params, arma::vec(n, arma::fill::value(h_T)), H, k, seed);
}

}  // namespace

TEST(Forecast, MeanAndVarianceOfHAreThoseOfTheAr1HStepsAhead) {
  const double phi = 0.9, mu = -0.5, sigma = 0.3, h_T = 1.2;
  const arma::uword n = 200000;
  for (double k : {1.0, 4.0, 0.5}) {
    const forecast_draws f = fixed_parameter_forecast(n, phi, mu, sigma, h_T, 20, k, 3);
    for (int H : {1, 5, 20}) {
      const double mean = mu + std::pow(phi, H) * (h_T - mu);
      const double var = sigma * sigma * (1 - std::pow(phi, 2 * H)) / (1 - phi * phi);
      const arma::vec h = f.h.col(H - 1);
      EXPECT_LT(std::fabs(arma::mean(h) - mean) / std::sqrt(var / n), 4.5) << H;
      EXPECT_LT(std::fabs(arma::var(h) - var) / (var * std::sqrt(2.0 / n)), 4.5) << H;
      // d^2 / exp(h) is chi-square(k): mean k, variance 2k (whose estimate has
      // variance (8k^2 + 48k) / n), and d is symmetric.
      const arma::vec x = arma::square(f.returns.col(H - 1)) / arma::exp(h);
      EXPECT_LT(std::fabs(arma::mean(x) - k) / std::sqrt(2 * k / n), 4.5) << H << " " << k;
      EXPECT_LT(std::fabs(arma::var(x) - 2 * k) / std::sqrt((8 * k * k + 48 * k) / n), 4.5)
          << H << " " << k;
      const double positive = arma::accu(f.returns.col(H - 1) > 0) / static_cast<double>(n);
      EXPECT_LT(std::fabs(positive - 0.5) / std::sqrt(0.25 / n), 4.5);
    }
  }
}

TEST(Forecast, EachStoredDrawUsesItsOwnParametersAndTheStreamIsPinned) {
  arma::mat params = {{0.5, 0.0, 1e-12}, {0.99, 2.0, 1e-12}};
  const forecast_draws f = draw_forecasts(params, arma::vec{4.0, -1.0}, 2, 1.0, 5);
  // With sigma near 0 the path is the AR(1)'s mean: 4 -> 2 -> 1, -1 -> -0.97 -> -0.9403.
  EXPECT_NEAR(f.h(0, 0), 2.0, 1e-9);
  EXPECT_NEAR(f.h(0, 1), 1.0, 1e-9);
  EXPECT_NEAR(f.h(1, 0), 2.0 + 0.99 * (-3.0), 1e-9);
  EXPECT_NEAR(f.h(1, 1), 2.0 + 0.99 * (0.99 * -3.0), 1e-9);
  // The same seed gives the same bits; these are the stream's, pinned.
  const forecast_draws g = fixed_parameter_forecast(2, 0.9, -0.5, 0.3, 1.2, 2, 1.0, 42);
  EXPECT_EQ(g.h(0, 0), 0.83838587651114305);
  EXPECT_EQ(g.h(1, 1), 1.0622057825223399);
  EXPECT_EQ(g.returns(1, 1), 1.132029982803707);
  EXPECT_TRUE(arma::approx_equal(
      g.h, fixed_parameter_forecast(2, 0.9, -0.5, 0.3, 1.2, 2, 1.0, 42).h, "absdiff", 0.0));
  EXPECT_NE(g.h(0, 0), fixed_parameter_forecast(2, 0.9, -0.5, 0.3, 1.2, 2, 1.0, 43).h(0, 0));
}

// Two draws of an AR(2) mean with sigma 0 (h stays at mu = h_T) and known
// regressors: each day's mean is c + b1 r_{t-1} + b2 r_{t-2} + g x_t, the
// forecast's own returns taking the lags' place past the last day.
TEST(Forecast, Ar2MeanRunsItsRecursionAndTheKnownRegressorsTerm) {
  arma::mat params = {{0.5, 0.0, 0.0, 0.1, 0.6, -0.3, 2.0}, {0.9, 0.0, 0.0, -0.2, 0.4, 0.25, -1.0}};
  returns_forecast_model m;
  m.constant_beta = 0;
  m.previous_return_beta = 1;
  m.last_return = 1.5;         // r_T
  m.earlier_returns = {-0.5};  // r_T-1
  m.first_regressor_beta = 3;
  m.future_regressors = arma::mat(arma::vec{0.25, -0.75, 0.5});
  m.last_regressors = {1, 0.2, 0.1, 0.3};
  const arma::vec h_T = {0.0, 0.0};
  const forecast_draws f = draw_returns_forecasts(params, h_T, 3, m, 9);
  for (arma::uword i = 0; i < 2; ++i) {
    const double c = params(i, 3), b1 = params(i, 4), b2 = params(i, 5), g = params(i, 6);
    double before = -0.5, previous = 1.5;
    for (arma::uword j = 0; j < 3; ++j) {
      const double mean = c + b1 * previous + b2 * before + g * m.future_regressors(j, 0);
      EXPECT_EQ(f.mean(i, j), mean) << i << " " << j;
      before = previous;
      previous = f.returns(i, j);
    }
  }
  // Draw 1, day 1 by hand: 0.1 + 0.6 * 1.5 - 0.3 * (-0.5) + 2 * 0.25.
  EXPECT_EQ(f.mean(0, 0), 1.65);
  // Without the regressors' term and the second lag it is the AR(1) forecast.
  returns_forecast_model ar1 = m;
  ar1.earlier_returns.reset();
  ar1.first_regressor_beta = -1;
  ar1.future_regressors.reset();
  ar1.last_regressors = {1, 0.2};
  const forecast_draws g = draw_returns_forecasts(params.cols(0, 4), h_T, 3, ar1, 9);
  EXPECT_EQ(g.mean(1, 0), -0.2 + 0.4 * 1.5);
  EXPECT_EQ(g.mean(1, 1), -0.2 + 0.4 * g.returns(1, 0));
}

// A model on the returns with t errors, leverage and an AR(1) mean, every
// draw at the same parameters: the first days' means, the last day's shock
// leaning h_T+1, and each day's shock leaning the next day's volatility, as
// the model gives them in closed form.
TEST(Forecast, ReturnsModelsMeanTailsAndLeverageFollowTheModel) {
  const double phi = 0.9, mu = -0.5, sigma = 0.3, nu = 6, rho = -0.5, c = 0.1, b = 0.3;
  const double h_T = 0.2, r_T = 1.5, r_before = 0.4;
  const arma::uword n = 400000;
  arma::mat params(n, 7);
  params.each_row() = arma::rowvec{phi, mu, sigma, nu, rho, c, b};
  returns_forecast_model m;
  m.errors = return_errors::student_t;
  m.leverage = true;
  m.constant_beta = 0;
  m.previous_return_beta = 1;
  m.last_return = r_T;
  m.last_day_observed = true;
  m.last_regressors = {1, r_before};
  const forecast_draws f =
      draw_returns_forecasts(params, arma::vec(n, arma::fill::value(h_T)), 3, m, 17);
  const auto z_of = [n](double got, double want, double variance) {
    return std::fabs(got - want) / std::sqrt(variance / static_cast<double>(n));
  };
  // E r_T+1 = c + b r_T, E r_T+2 = c + b E r_T+1: the errors have mean 0.
  const double m1 = c + b * r_T;
  EXPECT_LT(z_of(arma::mean(f.returns.col(0)), m1, arma::var(f.returns.col(0))), 4.5);
  EXPECT_LT(z_of(arma::mean(f.returns.col(1)), c + b * m1, arma::var(f.returns.col(1))), 4.5);
  // r_T+2 = c + b r_T+1 + its own error: cov(r_T+1, r_T+2) = b var(r_T+1).
  const arma::vec r1 = f.returns.col(0) - arma::mean(f.returns.col(0));
  const arma::vec r2 = f.returns.col(1) - arma::mean(f.returns.col(1));
  const arma::vec product = r1 % r2;
  EXPECT_LT(z_of(arma::mean(product), b * arma::var(f.returns.col(0)), arma::var(product)), 4.5);
  // h_T+1 = mu + phi (h_T - mu) + sigma (rho z_T + sqrt(1 - rho^2) u), z_T = e / sqrt(l)
  // for the last day's e, its scale l inverse-gamma((nu+1)/2, ((nu-2) + e^2)/2) given e.
  const double e = (r_T - (c + b * r_before)) * std::exp(-h_T / 2);
  const double rate = ((nu - 2) + e * e) / 2;
  const double mean_root =
      std::exp(std::lgamma((nu + 2) / 2) - std::lgamma((nu + 1) / 2)) / std::sqrt(rate);
  const double mean_z = e * mean_root;
  const double var_z = e * e * ((nu + 1) / 2) / rate - mean_z * mean_z;
  const double mean_h = mu + phi * (h_T - mu) + sigma * rho * mean_z;
  const double var_h = sigma * sigma * (rho * rho * var_z + 1 - rho * rho);
  EXPECT_LT(z_of(arma::mean(f.h.col(0)), mean_h, var_h), 4.5);
  EXPECT_LT(std::fabs(arma::var(f.h.col(0)) - var_h) / (var_h * std::sqrt(2.0 / n)), 6.0);
  // Day 1's error leans day 2's shock: E[eta (r - m) exp(-h/2)] = rho E[sqrt(l)],
  // l inverse-gamma(nu/2, (nu-2)/2); the unit-variance error has variance 1.
  const arma::vec eta = (f.h.col(1) - mu - phi * (f.h.col(0) - mu)) / sigma;
  const arma::vec err = (f.returns.col(0) - m1) % arma::exp(-f.h.col(0) / 2);
  const double mean_sqrt_l =
      std::sqrt((nu - 2) / 2) * std::exp(std::lgamma((nu - 1) / 2) - std::lgamma(nu / 2));
  const arma::vec cross = eta % err;
  EXPECT_LT(z_of(arma::mean(cross), rho * mean_sqrt_l, arma::var(cross)), 4.5);
  EXPECT_LT(z_of(arma::mean(arma::square(err)), 1.0, arma::var(arma::square(err))), 4.5);
  // Heavy tails: the error's kurtosis 3 + 6/(nu - 4) = 6 for nu = 6.
  const double kurtosis = arma::mean(arma::vec(arma::pow(err, 4))) /
                          std::pow(arma::mean(arma::vec(arma::square(err))), 2);
  EXPECT_GT(kurtosis, 4.5);
}
