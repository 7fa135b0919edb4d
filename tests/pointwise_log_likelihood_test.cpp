// Each day's log density given a draw, against the models' densities written
// out here in closed form (densities, not their logs, from tgamma and pow),
// and its sum over the days against the joint density of the whole series.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <svmh/pointwise_log_likelihood.h>

using namespace svmh;

namespace {

const double pi = 3.141592653589793238462643383279502884;
const double nan_ = std::numeric_limits<double>::quiet_NaN();

double normal_density(double x, double mean, double variance) {
  return std::exp(-(x - mean) * (x - mean) / (2 * variance)) / std::sqrt(2 * pi * variance);
}

// The t_nu of unit variance, scaled by s: its density at x.
double unit_t_density(double x, double nu, double s) {
  const double c = std::sqrt((nu - 2) / nu) * s;  // the t_nu's own scale
  const double z = x / c;
  return std::tgamma((nu + 1) / 2) / (std::tgamma(nu / 2) * std::sqrt(nu * pi)) *
         std::pow(1 + z * z / nu, -(nu + 1) / 2) / c;
}

// The density of sqrt(l) z at e, l ~ IG(nu/2, (nu-2)/2), z ~ N(m, v), by the
// power series of exp(B u) in the integral over u = 1/sqrt(l):
//   2 b^a / (Gamma(a) sqrt(2 pi v)) exp(-m^2/(2v)) sum_j B^j/j! Gamma((nu+j+1)/2) / (2
//   A^((nu+j+1)/2)).
double leverage_t_density(double e, double m, double v, double nu) {
  const double a = nu / 2, b = (nu - 2) / 2;
  const long double A = b + e * e / (2 * v), B = e * m / v;  // long: the terms alternate for B < 0
  long double sum = 0, power = 1, factorial = 1;
  for (int j = 0; j < 120; ++j) {
    sum += power / factorial * std::tgamma((nu + j + 1) / 2.0L) /
           (2 * std::pow(A, (nu + j + 1) / 2.0L));
    power *= B;
    factorial *= j + 1;
  }
  return 2 * std::pow(b, a) / (std::tgamma(a) * std::sqrt(2 * pi * v)) *
         std::exp(-m * m / (2 * v)) * static_cast<double>(sum);
}

// Two draws of a path of four days, the third missing for the models on returns.
const arma::mat paths = {{0.1, -0.5, 1.0, 0.4}, {-1.3, 0.2, 0.7, 2.1}};
const arma::vec returns = {0.8, -2.5, nan_, 1.1};

}  // namespace

TEST(PointwiseLogLikelihood, LogSquaresAreTheLogChiSquareDensity) {
  const arma::vec y = {0.3, -1.2, 2.0, -4.0};
  for (double k : {1.0, 4.0, 0.5}) {
    const arma::mat ll = log_square_log_likelihood(y, paths, k);
    ASSERT_EQ(ll.n_rows, 2u);
    ASSERT_EQ(ll.n_cols, 4u);
    for (arma::uword i = 0; i < 2; ++i) {
      for (arma::uword t = 0; t < 4; ++t) {
        // w = exp(y - h) ~ chi-square(k); dw/dy = w.
        const double w = std::exp(y(t) - paths(i, t));
        const double density = std::pow(w, k / 2 - 1) * std::exp(-w / 2) /
                               (std::pow(2, k / 2) * std::tgamma(k / 2)) * w;
        EXPECT_NEAR(ll(i, t), std::log(density), 1e-12) << k << " " << i << " " << t;
      }
    }
  }
}

TEST(PointwiseLogLikelihood, ReturnsModelsAreTheirDensitiesGivenTheDraw) {
  // A constant mean and one regressor; columns phi, mu, sigma, [nu], [rho], beta_0, beta_1.
  const arma::mat X = {{1, 0.5}, {1, -1.0}, {1, 2.0}, {1, 0.25}};
  const double phi = 0.9, mu = -0.2, sigma = 0.4, nu = 6.5, rho = -0.6, b0 = 0.1, b1 = -0.3;
  struct model_case {
    return_errors errors;
    bool leverage;
  };
  for (const model_case c :
       {model_case{return_errors::normal, false}, model_case{return_errors::student_t, false},
        model_case{return_errors::normal, true}, model_case{return_errors::student_t, true}}) {
    returns_model model;
    model.errors = c.errors;
    model.leverage = c.leverage;
    model.regressors = X;
    arma::rowvec draw = {phi, mu, sigma};
    if (c.errors == return_errors::student_t) {
      draw = arma::join_rows(draw, arma::rowvec{nu});
    }
    if (c.leverage) {
      draw = arma::join_rows(draw, arma::rowvec{rho});
    }
    draw = arma::join_rows(draw, arma::rowvec{b0, b1});
    const arma::mat params = arma::join_cols(draw, draw);
    const arma::mat ll = returns_log_likelihood(returns, model, params, paths);
    ASSERT_EQ(ll.n_cols, 4u);
    for (arma::uword i = 0; i < 2; ++i) {
      EXPECT_TRUE(std::isnan(ll(i, 2))) << "the missing day";
      for (arma::uword t : {0u, 1u, 3u}) {
        const double h = paths(i, t), s = std::exp(h / 2);
        const double d = returns(t) - (b0 * X(t, 0) + b1 * X(t, 1));
        double density = 0;
        if (c.leverage && t < 3) {
          const double eta = (paths(i, t + 1) - mu - phi * (h - mu)) / sigma;
          density = c.errors == return_errors::normal
                        ? normal_density(d, s * rho * eta, s * s * (1 - rho * rho))
                        : leverage_t_density(d / s, rho * eta, 1 - rho * rho, nu) / s;
        } else {
          density = c.errors == return_errors::normal ? normal_density(d, 0, s * s)
                                                      : unit_t_density(d, nu, s);
        }
        EXPECT_NEAR(ll(i, t), std::log(density), 1e-10)
            << int(c.errors) << c.leverage << " " << i << " " << t;
      }
    }
  }
}

TEST(PointwiseLogLikelihood, LeverageTIntegralMeetsItsClosedFormsFarOut) {
  struct integral_case {
    double e, m, v, nu;
  };
  // m = 0, v = 1: the unit-variance t itself; else the series above.
  for (const integral_case c :
       {integral_case{0.0, 0.0, 1.0, 2.05}, integral_case{3.0, 0.0, 1.0, 2.05},
        integral_case{-40.0, 0.0, 1.0, 5.0}, integral_case{1.5, 0.0, 1.0, 300.0},
        integral_case{0.7, 1.2, 0.36, 4.0}, integral_case{-2.0, 1.5, 0.19, 3.0},
        integral_case{2.5, -0.8, 0.64, 25.0}, integral_case{0.0, 2.0, 0.5, 8.0}}) {
    const double expected = c.m == 0 && c.v == 1 ? unit_t_density(c.e, c.nu, 1)
                                                 : leverage_t_density(c.e, c.m, c.v, c.nu);
    EXPECT_NEAR(leverage_t_log_density(c.e, c.m, c.v, c.nu), std::log(expected), 1e-11)
        << c.e << " " << c.m << " " << c.v << " " << c.nu;
  }
}

TEST(PointwiseLogLikelihood, SumOverDaysIsTheJointDensityOfTheSeries) {
  // Leverage, normal errors, no mean: (e_t, eta_t) is bivariate normal with
  // correlation rho, so the returns' joint log density given the path is
  // sum_t [log N2(e_t, eta_t) - log N(eta_t)] - sum_t h_t/2, the last day normal.
  const arma::uword T = 60;
  arma::arma_rng::set_seed(7);
  const double phi = 0.95, mu = 0.3, sigma = 0.25, rho = 0.45;
  arma::mat path(1, T);
  path(0, 0) = mu;
  for (arma::uword t = 1; t < T; ++t) {
    path(0, t) = mu + phi * (path(0, t - 1) - mu) + sigma * arma::randn();
  }
  arma::vec r = arma::randn(T) * 1.7;
  r(10) = nan_;
  r(T - 2) = nan_;
  returns_model model;
  model.leverage = true;
  const arma::mat params = {{phi, mu, sigma, rho}};
  const arma::mat ll = returns_log_likelihood(r, model, params, path);
  double direct = 0;
  for (arma::uword t = 0; t < T; ++t) {
    if (std::isnan(r(t))) {
      continue;
    }
    const double h = path(0, t), e = r(t) * std::exp(-h / 2);
    if (t + 1 == T) {
      direct += -0.5 * std::log(2 * pi) - e * e / 2 - h / 2;
      continue;
    }
    const double eta = (path(0, t + 1) - mu - phi * (h - mu)) / sigma;
    const double quadratic = (e * e - 2 * rho * e * eta + eta * eta) / (1 - rho * rho);
    const double joint = -std::log(2 * pi) - 0.5 * std::log(1 - rho * rho) - quadratic / 2;
    direct += joint - (-0.5 * std::log(2 * pi) - eta * eta / 2) - h / 2;
  }
  const arma::rowvec days = ll.row(0);
  EXPECT_EQ(arma::accu(days != days), 2u) << "two missing days, NaN";
  EXPECT_NEAR(arma::accu(days.elem(arma::find_finite(days))), direct, 1e-9);
}
