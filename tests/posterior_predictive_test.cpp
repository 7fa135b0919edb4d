// The replicated series: pinned by its seed, apart from the chains' streams,
// NaN where the day is missing, and with the moments of the model it is drawn from.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <svmh/posterior_predictive.h>

using namespace svmh;

namespace {

const double nan_ = std::numeric_limits<double>::quiet_NaN();

// |estimate - expected| in standard errors.
double z_of(double estimate, double expected, double standard_error) {
  return std::fabs(estimate - expected) / standard_error;
}

}  // namespace

// Rows of paths are draws and columns are days, and the replicates keep that shape. The zero
// tolerance in the comparisons makes the same seed reproduce each value exactly.
TEST(PosteriorPredictive, SeedPinsTheReplicatesAndLiesApartFromTheChains) {
  const arma::mat paths = {{0.1, -0.5, 1.0}, {-1.3, 0.2, 0.7}};
  const arma::mat a = replicate_log_squares(paths, 1.0, 11);
  EXPECT_TRUE(arma::approx_equal(a, replicate_log_squares(paths, 1.0, 11), "absdiff", 0));
  EXPECT_FALSE(arma::approx_equal(a, replicate_log_squares(paths, 1.0, 12), "absdiff", 0));
  ASSERT_EQ(a.n_rows, 2u);
  ASSERT_EQ(a.n_cols, 3u);
  for (int32_t seed : {0, 1, -1, 41, 2147483647, -2147483647 - 1, 65535}) {
    const int32_t p = predictive_seed(seed);
    for (int32_t chain = 0; chain < 64; ++chain) {
      // Compared as unsigned, because seed + chain must wrap at the ends of the range: seed -1
      // with chain 1 gives 0, and 2147483647 + 1 would overflow an int32_t.
      EXPECT_NE(static_cast<uint32_t>(p), static_cast<uint32_t>(seed) + chain) << seed;
    }
    EXPECT_NE(p, ~seed) << "the forecast's";
  }
}

TEST(PosteriorPredictive, LogSquaresHaveTheChiSquareOfTheirK) {
  const arma::uword n = 20000;
  const arma::mat paths = arma::repmat(arma::rowvec{-2.0, 0.0, 3.5}, n, 1);
  for (double k : {1.0, 4.0}) {
    // Subtracting the path removes h, so each column of w should be chi-square(k) whatever its
    // log-variance: mean k, variance 2k.
    const arma::mat w = arma::exp(replicate_log_squares(paths, k, 5) - paths);
    for (arma::uword t = 0; t < 3; ++t) {
      EXPECT_LT(z_of(arma::mean(w.col(t)), k, std::sqrt(2 * k / n)), 4.5) << k << " " << t;
      // The sample variance has variance (m4 - variance^2) / n, with fourth central moment m4 =
      // 12k^2 + 48k, hence 8k^2 + 48k; at k = 1 that is 56 / n.
      EXPECT_LT(z_of(arma::var(w.col(t)), 2 * k, std::sqrt((8 * k * k + 48 * k) / n)), 4.5)
          << k << " " << t;
    }
  }
}

TEST(PosteriorPredictive, ReturnsAreTheModelsStandardisedByTheDraw) {
  // One draw repeated; the mean a constant and a regressor; the third day missing.
  const arma::uword n = 40000, T = 4;
  const arma::mat X = {{1, 0.5}, {1, -1.0}, {1, 2.0}, {1, 0.25}};
  const arma::rowvec h = {0.4, -0.6, 1.2, 0.1};
  const arma::mat paths = arma::repmat(h, n, 1);
  const arma::vec r = {0.8, -2.5, nan_, 1.1};
  const double phi = 0.9, mu = -0.2, sigma = 0.4, nu = 9, rho = -0.6, b0 = 0.1, b1 = -0.3;
  for (const bool t_errors : {false, true}) {
    for (const bool leverage : {false, true}) {
      returns_model model;
      model.errors = t_errors ? return_errors::student_t : return_errors::normal;
      model.leverage = leverage;
      model.regressors = X;
      // The columns must follow the order phi, mu, sigma, [nu], [rho], betas, with nu and rho
      // present only when the model has them.
      arma::rowvec draw = {phi, mu, sigma};
      if (t_errors) {
        draw = arma::join_rows(draw, arma::rowvec{nu});
      }
      if (leverage) {
        draw = arma::join_rows(draw, arma::rowvec{rho});
      }
      draw = arma::join_rows(draw, arma::rowvec{b0, b1});
      const arma::mat rep = replicate_returns(r, model, arma::repmat(draw, n, 1), paths, 3);
      ASSERT_EQ(rep.n_cols, T);
      // NaN never equals itself, so a count of zero means that every replicate of this day is NaN.
      EXPECT_EQ(arma::accu(rep.col(2) == rep.col(2)), 0u) << "the missing day is NaN";
      for (arma::uword t : {0u, 1u, 3u}) {
        arma::vec e = (rep.col(t) - (b0 * X(t, 0) + b1 * X(t, 1))) * std::exp(-h(t) / 2);
        double mean = 0, variance = 1;
        // The last day has no next h and so no eta, leaving mean 0 and variance 1. Day 1 still
        // uses h(2), though that day's return is missing. On day 0, eta = (-0.4 - 0.54) / 0.4 =
        // -2.35, so with normal errors the mean is 1.41 and the variance 0.64.
        if (leverage && t + 1 < T) {  // E e = rho eta E sqrt(l); var e = 1 - (E e)^2
          const double eta = (h(t + 1) - mu - phi * (h(t) - mu)) / sigma;
          const double root_l =
              t_errors ? std::sqrt((nu - 2) / 2) * std::tgamma((nu - 1) / 2) / std::tgamma(nu / 2)
                       : 1.0;
          mean = rho * eta * root_l;
          variance = (1 - rho * rho) + rho * rho * eta * eta - mean * mean;
        }
        // Finite only for nu > 4; nu = 9 gives 4.2. The check below uses kurtosis + 2 where the
        // usual standard error has kurtosis - 1, which widens the band.
        const double kurtosis = t_errors ? 3 + 6 / (nu - 4) : 3;  // a bound's worth
        EXPECT_LT(z_of(arma::mean(e), mean, std::sqrt(variance / n)), 4.5)
            << t_errors << leverage << " " << t;
        EXPECT_LT(z_of(arma::var(e), variance, variance * std::sqrt((kurtosis + 2) / n)), 4.5)
            << t_errors << leverage << " " << t;
      }
    }
  }
}
