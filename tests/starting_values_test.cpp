// Starting values from the data: the digamma function and the mean of the
// log chi-square that put mu_init at the level the model gives y.

#include <gtest/gtest.h>

#include <cmath>

#include <svmh/starting_values.h>

using namespace svmh;

namespace {

TEST(StartingValues, DigammaAndTheMeanOfTheLogChiSquare) {
  // psi(1/2) = -gamma - 2 log 2, psi(1) = -gamma, psi(3) = 3/2 - gamma.
  const double euler_gamma = 0.57721566490153286;
  EXPECT_NEAR(digamma(0.5), -euler_gamma - 2 * std::log(2.0), 2e-15);
  EXPECT_NEAR(digamma(1), -euler_gamma, 2e-15);
  EXPECT_NEAR(digamma(3), 1.5 - euler_gamma, 2e-15);
  // Across the switch from the recurrence to the series: psi(x + 1) = psi(x) + 1/x.
  EXPECT_NEAR(digamma(10.25), digamma(9.25) + 1 / 9.25, 2e-15);
  EXPECT_NEAR(digamma(40), digamma(39) + 1 / 39.0, 2e-15);
  EXPECT_TRUE(std::isnan(digamma(-1e300)));  // and no endless recurrence
  EXPECT_NEAR(log_chi_square_mean(1), -1.2703628454614782, 2e-15);
  EXPECT_NEAR(log_chi_square_mean(2), std::log(2.0) - euler_gamma, 2e-15);
  EXPECT_EQ(mu_init_from_series(arma::vec{1.0, 2.0, 6.0}, 2), 3 - log_chi_square_mean(2));
}

}  // namespace
