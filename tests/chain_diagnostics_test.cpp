// R-hat and the bulk, tail and mean effective sample sizes: equal to the
// published estimator's on fixed draws (tests/fixtures/chain_diagnostics, whose
// script says how they were made), near the known values on chains of known
// behaviour, and the summary rows and table built on them.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <svmh/chain_diagnostics.h>
#include <svmh/draws_summary.h>
#include <svmh/shared_constants.h>

using namespace svmh;

namespace {

using chain_set = std::vector<std::vector<double>>;

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) {
    fields.push_back(f);
  }
  return fields;
}

// A fixture's draws: a column a chain, under a header line.
chain_set fixture_chains(const std::string& name) {
  std::ifstream in(std::string(SVMH_DIAGNOSTICS_FIXTURES) + "/" + name + ".csv");
  EXPECT_TRUE(in.good()) << name;
  std::string line;
  std::getline(in, line);
  chain_set chains(fields_of(line).size());
  while (std::getline(in, line)) {
    const std::vector<std::string> f = fields_of(line);
    EXPECT_EQ(f.size(), chains.size()) << name;
    for (std::size_t m = 0; m < chains.size() && m < f.size(); ++m) {
      chains[m].push_back(std::strtod(f[m].c_str(), nullptr));
    }
  }
  return chains;
}

struct expected_case {
  std::string name;
  double rhat, ess_bulk, ess_tail, ess_mean, mcse_mean, rhat_basic, ess_basic;
};

std::vector<expected_case> expected_cases() {
  std::ifstream in(std::string(SVMH_DIAGNOSTICS_FIXTURES) + "/expected.csv");
  EXPECT_TRUE(in.good());
  std::string line;
  std::getline(in, line);
  std::vector<expected_case> cases;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = fields_of(line);
    EXPECT_EQ(f.size(), 8u) << line;
    if (f.size() != 8) {
      continue;
    }
    double v[7];
    for (int i = 0; i < 7; ++i) {
      v[i] = std::strtod(f[i + 1].c_str(), nullptr);
    }
    cases.push_back({f[0], v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
  }
  return cases;
}

// Equal to rounding: NaN where the estimator gives none, an infinity as it is,
// else within 1e-9 relative.
void expect_same(double ours, double theirs, const std::string& what) {
  if (std::isnan(theirs)) {
    EXPECT_TRUE(std::isnan(ours)) << what << ": " << ours << ", expected none";
  } else if (std::isinf(theirs)) {
    EXPECT_EQ(ours, theirs) << what;
  } else {
    EXPECT_NEAR(ours, theirs, 1e-9 * std::fabs(theirs)) << what;
  }
}

// M AR(1) chains of N draws with coefficient rho and unit innovations, each
// shifted by shift * its index and scaled by 1 + stretch * its index.
chain_set ar1_chains(int M, int N, double rho, double shift, double stretch, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> normal;
  chain_set chains(static_cast<std::size_t>(M));
  for (int m = 0; m < M; ++m) {
    double v = normal(rng) / std::sqrt(1 - rho * rho);
    for (int i = 0; i < N; ++i) {
      v = rho * v + normal(rng);
      chains[m].push_back(shift * m + (1 + stretch * m) * v);
    }
  }
  return chains;
}

}  // namespace

TEST(ChainDiagnostics, EqualThePublishedEstimatorOnTheFixtures) {
  const std::vector<expected_case> cases = expected_cases();
  ASSERT_GE(cases.size(), 16u);
  for (const expected_case& e : cases) {
    const chain_set chains = fixture_chains(e.name);
    ASSERT_FALSE(chains.empty()) << e.name;
    const chain_diagnostics d = diagnose_chains(chains);
    expect_same(d.rhat, e.rhat, e.name + " rhat");
    expect_same(d.ess_bulk, e.ess_bulk, e.name + " ess_bulk");
    expect_same(d.ess_tail, e.ess_tail, e.name + " ess_tail");
    expect_same(ess_mean(chains), e.ess_mean, e.name + " ess_mean");
    expect_same(basic_rhat(chains), e.rhat_basic, e.name + " rhat_basic");
    expect_same(basic_ess(chains), e.ess_basic, e.name + " ess_basic");
    // The summary's row: ess and mcse those of the mean, for one chain as for several.
    const summary_row row = summarize(e.name, chains);
    expect_same(row.ess, e.ess_mean, e.name + " summary ess");
    expect_same(row.mcse, e.mcse_mean, e.name + " summary mcse");
    if (chains.size() > 1) {
      expect_same(row.diagnostics.rhat, e.rhat, e.name + " summary rhat");
      expect_same(row.diagnostics.ess_tail, e.ess_tail, e.name + " summary ess_tail");
    }
  }
}

TEST(ChainDiagnostics, AgreeingChainsGiveRhatNearOneAndTheirEffectiveSize) {
  struct known {
    double rho;
    double ess_per_draw;  // (1 - rho) / (1 + rho)
  };
  for (const known k : {known{0.0, 1.0}, known{0.6, 0.25}, known{0.9, 1.0 / 19}}) {
    for (int N : {20000, 20001}) {
      const chain_set chains = ar1_chains(4, N, k.rho, 0, 0, 7);
      const chain_diagnostics d = diagnose_chains(chains);
      EXPECT_LT(d.rhat, shared_constant_value("rhat_warning")) << k.rho;
      EXPECT_GT(d.rhat, 0.995) << k.rho;
      EXPECT_NEAR(d.ess_bulk / (4 * N), k.ess_per_draw, 0.12 * k.ess_per_draw) << k.rho;
      EXPECT_NEAR(ess_mean(chains) / (4 * N), k.ess_per_draw, 0.12 * k.ess_per_draw) << k.rho;
      // An indicator of a tail mixes like the chain or better, never worse by much.
      EXPECT_GT(d.ess_tail / (4 * N), 0.7 * k.ess_per_draw) << k.rho;
    }
  }
}

TEST(ChainDiagnostics, ChainsApartInLocationOrScaleOrDriftingGiveRhatWellAboveTheWarningLevel) {
  for (int N : {2000, 2001}) {
    EXPECT_GT(diagnose_chains(ar1_chains(4, N, 0.5, 0.5, 0, 11)).rhat, 1.05) << N;
    // Same centre, different spread: only the folded draws see it.
    const chain_set stretched = ar1_chains(4, N, 0.0, 0, 1.0, 12);
    EXPECT_GT(diagnose_chains(stretched).rhat, 1.05) << N;
    EXPECT_LT(basic_rhat(stretched), 1.01) << N;
    // One chain stuck apart halfway: splitting the chains finds the trend,
    // with two chains and with one.
    for (int M : {1, 4}) {
      chain_set drifting = ar1_chains(M, N, 0.0, 0, 0, 13);
      for (int i = N / 2; i < N; ++i) {
        drifting[0][static_cast<std::size_t>(i)] += 3;
      }
      EXPECT_GT(diagnose_chains(drifting).rhat, 1.05) << N << " " << M;
    }
  }
}

TEST(ChainDiagnostics, OddChainsDropTheirMiddleDraw) {
  // The middle draw of chain 1 far out: the halves never hold it, so the mean's
  // and the bulk's effective sample sizes are those of the chains without it.
  chain_set with_middle = ar1_chains(2, 41, 0.3, 0, 0, 5);
  with_middle[0][20] = 100;
  chain_set without = with_middle;
  for (auto& c : without) {
    c.erase(c.begin() + 20);
  }
  EXPECT_DOUBLE_EQ(ess_mean(with_middle), ess_mean(without));
  EXPECT_DOUBLE_EQ(diagnose_chains(with_middle).ess_bulk, diagnose_chains(without).ess_bulk);
  EXPECT_NE(basic_ess(with_middle), basic_ess(without));
}

TEST(ChainDiagnostics, WhatCannotBeJudgedIsNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  struct judged {
    const char* what;
    chain_set chains;
  };
  const judged none[] = {
      {"no chain", {}},
      {"chains of two lengths", {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6}}},
      {"chains of 3", {{1, 2, 3}, {3, 2, 1}}},
      {"all draws alike", {std::vector<double>(8, 2.0), std::vector<double>(8, 2.0)}},
      {"a draw not finite", {{1, 2, 3, 4, 5, 6, inf}, {1, 2, 3, 4, 5, 6, 7}}},
      {"a NaN draw", {{1, 2, 3, 4, 5, 6, NAN}, {1, 2, 3, 4, 5, 6, 7}}},
      // Each constant, at two values: the folded draws are all alike.
      {"two constant chains", {std::vector<double>(8, 1.0), std::vector<double>(8, 2.0)}},
  };
  for (const judged& j : none) {
    EXPECT_TRUE(std::isnan(diagnose_chains(j.chains).rhat)) << j.what;
  }
  for (const judged& j : none) {
    if (std::string(j.what) != "two constant chains") {
      EXPECT_TRUE(std::isnan(ess_mean(j.chains))) << j.what;
      EXPECT_TRUE(std::isnan(diagnose_chains(j.chains).ess_bulk)) << j.what;
    }
  }
  // Halves of 2 give an R-hat but no effective sample size.
  const chain_diagnostics four = diagnose_chains({{1, 4, 2, 3}, {2, 3, 5, 1}});
  EXPECT_TRUE(std::isfinite(four.rhat));
  EXPECT_TRUE(std::isnan(four.ess_bulk));
  EXPECT_EQ(basic_rhat({std::vector<double>(8, 1.0), std::vector<double>(8, 2.0)}), inf);
  EXPECT_TRUE(std::isnan(basic_rhat({{1, 2, 3, 4}})));  // one chain has no between-chain part
}

TEST(Summary, EssAndMcseAreThoseOfTheMeanAndSeveralChainsAddDiagnostics) {
  const chain_set apart = ar1_chains(4, 501, 0.0, 1.0, 0, 21);
  const chain_set together = ar1_chains(4, 501, 0.0, 0.0, 0, 22);
  std::vector<arma::mat> params;
  for (int m = 0; m < 4; ++m) {
    arma::mat p(501, 3);
    p.col(0) = arma::vec(together[m]);
    p.col(1) = arma::vec(apart[m]);
    p.col(2) = arma::vec(together[m]);
    params.push_back(p);
  }
  const std::vector<summary_row> rows =
      summarize_chain_draws(params, std::vector<arma::mat>(4, arma::mat(501, 0)), {});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].chains, 4u);
  EXPECT_DOUBLE_EQ(rows[0].ess, ess_mean(together));
  EXPECT_DOUBLE_EQ(rows[0].mcse, rows[0].sd / std::sqrt(ess_mean(together)));
  EXPECT_NEAR(rows[0].ess, 2004, 300);  // independent draws
  // Chains apart: the variance between them makes the mean's sample small.
  EXPECT_LT(rows[1].ess, 100);
  const std::string table = summary_table(rows);
  EXPECT_NE(table.find("rhat ess_bulk ess_tail"), std::string::npos);
  EXPECT_NE(table.find("warning: R-hat above 1.01 for mu: the chains disagree"), std::string::npos)
      << table;
  EXPECT_NE(table.find("warning: effective sample size below 100 for mu: run longer"),
            std::string::npos)
      << table;
  // One chain: no diagnostics columns; ess the mean's of its halves.
  const std::vector<summary_row> one = summarize_chain_draws({params[0]}, {arma::mat(501, 0)}, {});
  EXPECT_EQ(summary_table(one).find("rhat"), std::string::npos);
  EXPECT_DOUBLE_EQ(one[0].ess, ess_mean({together[0]}));
  EXPECT_DOUBLE_EQ(one[0].ess, effective_sample_size(together[0]));
  EXPECT_TRUE(std::isnan(one[0].diagnostics.rhat));
}

TEST(Summary, WarningsAtTheSharedLevelsAndForWhatCannotBeJudged) {
  summary_row r;
  r.chains = 2;
  const double ess_level = shared_constant_value("ess_warning");
  const double rhat_level = shared_constant_value("rhat_warning");
  struct warned {
    double ess, rhat;
    bool low, high;
  };
  for (const warned w : {warned{ess_level, rhat_level, false, false},
                         warned{std::nextafter(ess_level, 0), rhat_level, true, false},
                         warned{ess_level, std::nextafter(rhat_level, 2), false, true},
                         warned{NAN, NAN, true, true}}) {
    r.name = "x";
    r.ess = w.ess;
    r.diagnostics.rhat = w.rhat;
    const summary_warnings said = warnings_of({r});
    EXPECT_EQ(!said.low_ess.empty(), w.low) << w.ess;
    EXPECT_EQ(!said.high_rhat.empty(), w.high) << w.rhat;
    const std::string table = summary_table({r});
    EXPECT_EQ(table.find("warning: "),
              w.low || w.high ? summary_rows_text({r}).size() : std::string::npos);
  }
  // One chain has no R-hat to warn of.
  r.chains = 1;
  r.diagnostics.rhat = NAN;
  EXPECT_TRUE(warnings_of({r}).high_rhat.empty());
  const summary_warnings two = warnings_of({r, r});
  EXPECT_EQ(two.low_ess, "effective sample size below 100 for x, x: run longer or thin less");
  // A parameter held at a value has draws all alike and warns of nothing;
  // the others warn as before.
  held_parameters held;
  held.mu = 0;
  held.nu = 8;
  ASSERT_EQ(held_parameter_names(held), (std::vector<std::string>{"mu", "nu"}));
  summary_row mu = r, sigma = r;
  mu.name = "mu";
  mu.chains = sigma.chains = 2;
  sigma.name = "sigma";
  const summary_warnings some = warnings_of({mu, sigma}, held_parameter_names(held));
  EXPECT_EQ(some.low_ess, "effective sample size below 100 for sigma: run longer or thin less");
  EXPECT_EQ(some.high_rhat.find("for sigma:"), some.high_rhat.find("for "));
  EXPECT_EQ(summary_table({mu}, {"mu"}).find("warning"), std::string::npos);
}
