// The chain has the model's posterior: the joint-distribution check and
// simulation-based calibration, with thresholds that a correct sampler
// exceeds with probability below 0.001 in all.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "designs.h"

using namespace svmh;

namespace {

// One threshold, taken from the report, serves all the designs of a call. It bounds the size of z,
// so a moment that is too high fails just as one that is too low. The report's checks are read in
// the order of the designs, which is how a failure gets its design's name.
void expect_joint_distribution_matches(const std::vector<joint_design>& designs) {
  const joint_report report = run_joint_distribution_checks(designs, validation_alpha);
  for (std::size_t i = 0; i < designs.size(); ++i) {
    for (const moment_check& c : report.checks[i]) {
      EXPECT_LT(std::fabs(c.z), report.threshold)
          << designs[i].name << ": " << c.name << " chain " << c.chain << " prior " << c.prior;
    }
  }
}

// The threshold is set from the number of histograms that come back, because run_calibration
// leaves out parameters held fixed and those must not count as tests.
void expect_uniform_ranks(const calibration_design& d) {
  const std::vector<rank_histogram> hists = run_calibration(d);
  const double threshold = calibration_threshold(hists.size(), d.bins, validation_alpha);
  for (const rank_histogram& h : hists) {
    EXPECT_LT(h.chi_square, threshold) << h.name;
  }
}

TEST(Validation, JointDistributionOfDataAndChainMatchesThePrior) {
  expect_joint_distribution_matches(joint_designs(false, chain_kernel::single));
}

TEST(Validation, RanksOfTrueValuesAmongPosteriorDrawsAreUniform) {
  expect_uniform_ranks(calibration_design_for(false, 2, chain_kernel::single));
}

TEST(Validation, BlockKernelJointDistributionMatchesThePrior) {
  expect_joint_distribution_matches(joint_designs(false, chain_kernel::block));
}

TEST(Validation, ReturnsModelsJointDistributionMatchesThePrior) {
  expect_joint_distribution_matches(returns_joint_designs(false));
}

TEST(Validation, BlockKernelRanksAreUniform) {
  expect_uniform_ranks(calibration_design_for(false, 2, chain_kernel::block));
}

// The models on the returns' designs share one family threshold; each part
// alone and all of them together run as tests of their own.
void expect_returns_ranks_uniform(std::size_t first, std::size_t end) {
  const std::vector<calibration_design> designs = returns_calibration_designs(false, 2);
  std::size_t histograms = 0;
  for (const calibration_design& d : designs) {
    // Counts the histograms run_calibration would return, without running it: six for phi, mu,
    // sigma and three points of the path, plus the names after the first three. Five names give 6
    // + 5 - 3 = 8. This matches only while these designs hold no parameter fixed, since a held one
    // yields no histogram.
    histograms += 6 + returns_parameter_names(*d.returns).size() - 3;
  }
  // The count takes in the designs outside [first, end) too, so tests that each run a slice share
  // one error probability. Taking the bins from the first design requires all of them to use the
  // same number.
  const double threshold = calibration_threshold(histograms, designs[0].bins, validation_alpha);
  for (std::size_t i = first; i < end; ++i) {
    for (const rank_histogram& h : run_calibration(designs[i])) {
      EXPECT_LT(h.chi_square, threshold) << designs[i].name << ": " << h.name;
    }
  }
}

// The ranges of this test and the next two cover indices 0 to 5 once each, so they must follow any
// change in the order or number of the designs.
TEST(Validation, ReturnsModelsRanksAreUniformForEachPart) {
  expect_returns_ranks_uniform(0, 4);
}

TEST(Validation, ReturnsModelsRanksAreUniformUnderAnAr2Mean) {
  expect_returns_ranks_uniform(5, 6);
}

TEST(Validation, ReturnsModelsRanksAreUniformAllTogether) {
  expect_returns_ranks_uniform(4, 5);
}

TEST(Validation, ChosenLawsAndHeldParametersJointDistributionMatchesThePrior) {
  expect_joint_distribution_matches(choice_joint_designs(false));
}

TEST(Validation, ChosenLawsAndHeldParametersRanksAreUniform) {
  const std::vector<calibration_design> designs = choice_calibration_designs(false, 2);
  std::vector<std::vector<rank_histogram>> hists;
  std::size_t n = 0;
  // All designs run before any is judged: the threshold needs the total number of histograms,
  // which depends on how many parameters each design holds fixed.
  for (const calibration_design& d : designs) {
    hists.push_back(run_calibration(d));
    n += hists.back().size();
  }
  const double threshold = calibration_threshold(n, designs[0].bins, validation_alpha);
  for (std::size_t i = 0; i < designs.size(); ++i) {
    for (const rank_histogram& h : hists[i]) {
      EXPECT_LT(h.chi_square, threshold) << designs[i].name << ": " << h.name;
    }
  }
}

// A replication's random stream is seeded from its index alone, so the counts must agree exactly,
// not just statistically. No chi-square is judged here, so 40 replications are enough.
TEST(Validation, CalibrationDoesNotDependOnTheNumberOfThreads) {
  calibration_design d = calibration_design_for(false, 1);
  d.replications = 40;
  const std::vector<rank_histogram> one = run_calibration(d);
  d.threads = 3;
  const std::vector<rank_histogram> three = run_calibration(d);
  for (std::size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].counts, three[i].counts) << one[i].name;
  }
}

}  // namespace
