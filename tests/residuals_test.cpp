#include <svmh/residuals.h>

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

namespace svmh {
namespace {

// Returns 1, 2, 3, 6 (mean 3); the median of each column of h over four draws
// split between two chains is 3, 2, 0, 2 (the mean of the middle two).
TEST(StandardisedResiduals, DemeanedReturnsOverTheMedianVolatilityOfEveryChain) {
  const arma::vec returns = {1, 2, 3, 6};
  const arma::mat first = {{0, 2, 0, 2}, {2, 0, 0, 2}};
  const arma::mat second = {{4, 2, 0, 0}, {6, 4, 2, 2}};
  const arma::vec res = standardised_residuals(returns, {&first, &second});
  ASSERT_EQ(res.n_elem, 4u);
  EXPECT_DOUBLE_EQ(res(0), -2 / std::exp(1.5));
  EXPECT_DOUBLE_EQ(res(1), -1 / std::exp(1.0));
  EXPECT_DOUBLE_EQ(res(2), 0);
  EXPECT_DOUBLE_EQ(res(3), 3 / std::exp(1.0));
}

TEST(StandardisedResiduals, RefusesWhatGivesNoMedianOrDoesNotMatch) {
  const arma::vec returns = {1, 2, 3};
  const arma::mat paths(2, 3, arma::fill::zeros);
  const arma::mat none(0, 3);
  const arma::mat shorter(2, 2, arma::fill::zeros);
  const arma::vec longer = {1, 2, 3, 4};
  EXPECT_THROW((void)standardised_residuals(returns, {}), std::invalid_argument);
  EXPECT_THROW((void)standardised_residuals(returns, {&none}), std::invalid_argument);
  EXPECT_THROW((void)standardised_residuals(returns, {&paths, &shorter}), std::invalid_argument);
  EXPECT_THROW((void)standardised_residuals(longer, {&paths}), std::invalid_argument);
}

}  // namespace
}  // namespace svmh
