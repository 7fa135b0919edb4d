// The one quantile rule of svmh at its edges: positions, the ends, a single
// value, none, and NaN sorted after the numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <svmh/quantiles.h>

using namespace svmh;

namespace {

const double not_a_number = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(Quantiles, AreLinearBetweenSortedValuesAtOnePlusNMinusOneTimesP) {
  const std::vector<double> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const struct {
    std::vector<double> sorted;
    double p, expected;
  } cases[] = {
      {ten, 0.05, 1.45},
      {ten, 0.5, 5.5},
      {ten, 0.95, 9.55},
      {ten, 0, 1},
      {ten, 1, 10},
      {ten, 0.25, 3.25},
      {{7}, 0.05, 7},
      {{7}, 1, 7},
      {{2, 4}, 0.5, 3},
      {{2, 4}, 0.95, 3.9},
      // Uneven gaps: 0.05 of 5 values is a fifth of the way from the first to the second.
      {{1, 2, 3, 4, 10}, 0.05, 1.2},
      {{1, 2, 3, 4, 10}, 0.95, 8.8},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(quantile_of_sorted(c.sorted, c.p), c.expected)
        << c.sorted.size() << " values, p " << c.p;
  }
  EXPECT_TRUE(std::isnan(quantile_of_sorted({}, 0.5)));
}

TEST(Quantiles, SortPutsNaNAfterTheNumbers) {
  std::vector<double> v = {3, not_a_number, -1, 2, not_a_number, 0};
  sort_values(v);
  EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 4), (std::vector<double>{-1, 0, 2, 3}));
  EXPECT_TRUE(std::isnan(v[4]) && std::isnan(v[5]));
}

TEST(Quantiles, OfColumnsSortEachColumnAndRefuseLevelsOutsideZeroToOne) {
  const arma::mat x = {{10, 3}, {1, not_a_number}, {5, 1}, {2, 2}, {4, 0}};
  const arma::mat q = column_quantiles(x, {0.05, 0.5, 0.95});
  ASSERT_EQ(q.n_rows, 3u);
  ASSERT_EQ(q.n_cols, 2u);
  EXPECT_DOUBLE_EQ(q(0, 0), 1.2);  // 1 2 4 5 10
  EXPECT_DOUBLE_EQ(q(1, 0), 4);
  EXPECT_DOUBLE_EQ(q(2, 0), 9);
  EXPECT_DOUBLE_EQ(q(0, 1), 0.2);  // 0 1 2 3 NaN: the median is a number, the 95% is not
  EXPECT_DOUBLE_EQ(q(1, 1), 2);
  EXPECT_TRUE(std::isnan(q(2, 1)));
  EXPECT_EQ(column_quantiles(arma::mat(0, 2), {0.5}).n_cols, 2u);
  EXPECT_TRUE(std::isnan(column_quantiles(arma::mat(0, 2), {0.5})(0, 1)));
  for (double p : {-0.01, 1.01, not_a_number}) {
    EXPECT_THROW((void)column_quantiles(x, {0.5, p}), std::invalid_argument) << p;
  }
}
