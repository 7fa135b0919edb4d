// The summary of draws: effective sample sizes of chains of known behaviour
// and the rows and warnings of the table.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <svmh/draws_summary.h>
#include "streams.h"

using namespace svmh;

namespace {

TEST(DrawsSummary, EffectiveSampleSizeOfAr1ChainsAndTheTable) {
  stream rng(9u);
  for (double rho : {0.0, 0.5, 0.9}) {
    std::vector<double> x(200000);
    double v = 0;
    for (double& e : x) {
      v = rho * v + draw_normal(rng);
      e = v;
    }
    const double expected = (1 - rho) / (1 + rho);
    EXPECT_NEAR(effective_sample_size(x) / x.size(), expected, 0.1 * expected) << rho;
  }
  arma::mat params(200, 3), paths(200, 5);
  for (double& e : params) {
    e = draw_normal(rng);
  }
  for (double& e : paths) {
    e = draw_normal(rng);
  }
  const std::vector<summary_row> rows = summarize_draws(params, &paths);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[3].name, "vol(1)");
  EXPECT_EQ(rows[4].name, "vol(3)");
  EXPECT_EQ(rows[5].name, "vol(5)");
  EXPECT_NEAR(rows[0].mean, arma::mean(params.col(0)), 1e-14);
  EXPECT_DOUBLE_EQ(rows[0].q50, arma::median(params.col(0)));
  EXPECT_EQ(summary_table(rows).find("warning"), std::string::npos);  // iid: ess near 200
  EXPECT_NE(summary_table({summarize("flat", std::vector<double>(50, 1.0))}).find("below 100"),
            std::string::npos);
}

// Every column of a row on a fixture worked by hand: the draws 1..10 (and the
// same draws as two chains), and the volatility row from h = 2 log(1..10).
TEST(DrawsSummary, RowsHoldTheMomentsAndQuantilesOfAllDraws) {
  std::vector<double> x(10);
  for (int i = 0; i < 10; ++i) {
    x[static_cast<std::size_t>(i)] = 10 - i;  // unsorted on purpose
  }
  const double sd = std::sqrt(82.5 / 9);  // sum of (x - 5.5)^2 is 82.5
  for (const summary_row& r :
       {summarize("x", x),
        summarize("x", std::vector<std::vector<double>>{{10, 9, 8, 7, 6}, {5, 4, 3, 2, 1}})}) {
    EXPECT_DOUBLE_EQ(r.mean, 5.5);
    EXPECT_DOUBLE_EQ(r.sd, sd);
    EXPECT_DOUBLE_EQ(r.q05, 1.45);
    EXPECT_DOUBLE_EQ(r.q50, 5.5);
    EXPECT_DOUBLE_EQ(r.q95, 9.55);
  }
  arma::mat params(10, 3), h(10, 1);
  for (arma::uword i = 0; i < 10; ++i) {
    params(i, 0) = x[i];
    params(i, 1) = -x[i];
    params(i, 2) = 2 * x[i];
    h(i, 0) = 2 * std::log(x[i]);
  }
  const std::vector<summary_row> rows = summarize_draws(params, h, {0});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_DOUBLE_EQ(rows[1].q05, -9.55);
  EXPECT_DOUBLE_EQ(rows[2].q95, 19.1);
  EXPECT_EQ(rows[3].name, "vol(1)");
  EXPECT_NEAR(rows[3].q05, 1.45, 1e-14);  // exp(h/2) gives back 1..10
  EXPECT_NEAR(rows[3].q95, 9.55, 1e-14);
  EXPECT_NEAR(rows[3].mean, 5.5, 1e-14);
  const std::string table = summary_table(rows);
  EXPECT_NE(table.find("1.45"), std::string::npos) << table;
  EXPECT_NE(table.find("9.55"), std::string::npos) << table;
}

}  // namespace
