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
