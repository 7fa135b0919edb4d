// Points of the path that never moved, and the warning that names them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <svmh/frozen_points.h>

using namespace svmh;

namespace {

TEST(FrozenPoints, ColumnsThatNeverChangeCountedFromOne) {
  const double nan = std::nan("");
  EXPECT_TRUE(frozen_points(arma::mat{{1, 2, 3}}).empty());  // one draw: nothing to compare
  const arma::mat draws = {{1, 2, nan, 4}, {1.5, 2, nan, 4}, {1, 2, nan, 4.5}};
  EXPECT_EQ(frozen_points(draws), (std::vector<arma::uword>{2, 3}));
  EXPECT_EQ(frozen_points_warning({}, 4), "");
  std::vector<arma::uword> many(12);
  for (arma::uword i = 0; i < 12; ++i) {
    many[i] = 2 * i + 1;
  }
  EXPECT_EQ(frozen_points_warning(many, 30).substr(0, 115),
            "12 of 30 points of the path never moved in the stored draws (t = 1, 3, 5, 7, 9, 11, "
            "13, 15, 17, 19, ...): their pro");
}

}  // namespace
