// R-hat and the bulk and tail effective sample sizes on chains whose
// behaviour is known, and the summary table over several chains.

#include <gtest/gtest.h>

#include <vector>

#include <svmh/chain_diagnostics.h>
#include <svmh/draws_summary.h>
#include "streams.h"

using namespace svmh;

namespace {

using chain_set = std::vector<std::vector<double>>;

// M AR(1) chains of N draws with coefficient rho and unit innovations, each
// shifted by shift * its index and scaled by 1 + stretch * its index.
chain_set ar1_chains(int M, int N, double rho, double shift, double stretch, uint32_t seed) {
  stream rng(seed);
  chain_set chains(static_cast<std::size_t>(M));
  for (int m = 0; m < M; ++m) {
    double v = draw_normal(rng) / std::sqrt(1 - rho * rho);
    for (int i = 0; i < N; ++i) {
      v = rho * v + draw_normal(rng);
      chains[m].push_back(shift * m + (1 + stretch * m) * v);
    }
  }
  return chains;
}

}  // namespace

TEST(ChainDiagnostics, AgreeingChainsGiveRhatNearOneAndTheirEffectiveSize) {
  struct known {
    double rho;
    double ess_per_draw;  // (1 - rho) / (1 + rho)
  };
  for (const known k : {known{0.0, 1.0}, known{0.6, 0.25}, known{0.9, 1.0 / 19}}) {
    const chain_set chains = ar1_chains(4, 20000, k.rho, 0, 0, 7);
    const chain_diagnostics d = diagnose_chains(chains);
    EXPECT_LT(d.rhat, rhat_warning_level) << k.rho;
    EXPECT_GT(d.rhat, 0.995) << k.rho;
    EXPECT_NEAR(d.ess_bulk / 80000, k.ess_per_draw, 0.12 * k.ess_per_draw) << k.rho;
    // An indicator of a tail mixes like the chain or better, never worse by much.
    EXPECT_GT(d.ess_tail / 80000, 0.7 * k.ess_per_draw) << k.rho;
  }
}

TEST(ChainDiagnostics, ChainsApartInLocationOrScaleGiveRhatWellAboveTheWarningLevel) {
  const chain_diagnostics shifted = diagnose_chains(ar1_chains(4, 2000, 0.5, 0.5, 0, 11));
  EXPECT_GT(shifted.rhat, 1.05);
  // Same centre, different spread: only the folded draws see it.
  const chain_set stretched = ar1_chains(4, 2000, 0.0, 0, 1.0, 12);
  EXPECT_GT(diagnose_chains(stretched).rhat, 1.05);
  EXPECT_LT(basic_rhat(stretched), 1.01);
  // One chain stuck apart halfway: splitting the chains finds the trend.
  chain_set drifting = ar1_chains(4, 2000, 0.0, 0, 0, 13);
  for (std::size_t i = 1000; i < 2000; ++i) {
    drifting[0][i] += 3;
  }
  EXPECT_GT(diagnose_chains(drifting).rhat, 1.05);
}

TEST(ChainDiagnostics, TooFewOrUnequalChainsAndConstantChains) {
  EXPECT_TRUE(std::isnan(diagnose_chains(ar1_chains(1, 100, 0, 0, 0, 1)).rhat));
  EXPECT_TRUE(std::isnan(diagnose_chains({{1, 2, 3, 4, 5}, {1, 2, 3, 4}}).rhat));
  EXPECT_TRUE(std::isnan(diagnose_chains({{1, 2, 3}, {1, 2, 3}}).ess_bulk));
  const chain_diagnostics same =
      diagnose_chains({std::vector<double>(8, 2.0), std::vector<double>(8, 2.0)});
  EXPECT_DOUBLE_EQ(same.rhat, 1.0);
  EXPECT_EQ(basic_rhat({std::vector<double>(8, 1.0), std::vector<double>(8, 2.0)}),
            std::numeric_limits<double>::infinity());
}

TEST(Summary, SeveralChainsAddDiagnosticsAndWarnAboveTheLevel) {
  const chain_set apart = ar1_chains(4, 500, 0.0, 1.0, 0, 21);
  const chain_set together = ar1_chains(4, 500, 0.0, 0.0, 0, 22);
  std::vector<arma::mat> params;
  for (int m = 0; m < 4; ++m) {
    arma::mat p(500, 3);
    p.col(0) = arma::vec(together[m]);
    p.col(1) = arma::vec(apart[m]);
    p.col(2) = arma::vec(together[m]);
    params.push_back(p);
  }
  const std::vector<summary_row> rows =
      summarize_chain_draws(params, std::vector<arma::mat>(4, arma::mat(500, 0)), {});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].chains, 4u);
  // ess is the chains' own, summed: about the number of independent draws.
  EXPECT_NEAR(rows[0].ess, 2000, 300);
  const std::string table = summary_table(rows);
  EXPECT_NE(table.find("rhat ess_bulk ess_tail"), std::string::npos);
  EXPECT_NE(table.find("warning: R-hat above 1.01 for mu:"), std::string::npos) << table;
  // One chain: today's table, unchanged.
  const std::string one =
      summary_table(summarize_chain_draws({params[0]}, {arma::mat(500, 0)}, {}));
  EXPECT_EQ(one.find("rhat"), std::string::npos);
}
