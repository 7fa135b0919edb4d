// The summary of draws: effective sample sizes of chains of known behaviour
// and the rows and warnings of the table.

#include <gtest/gtest.h>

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

}  // namespace
