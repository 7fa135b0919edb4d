#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include <svmh/sampler.h>
#include "test_support.h"

using namespace svmh;

namespace {

const std::string ruler_and_start =
    "|------------|-----------|------------|----------|\n MCMC Loops Start Here! \n";

sampler_result run_quietly(const arma::vec& y, const run_controls& controls,
                           const sampler_settings& settings = typical_settings()) {
  text_log log;
  return run_sampler(y, settings, controls, text_sink_to(log));
}

TEST(ComputeNKeep, TruncatesTowardZero) {
  struct row {
    run_controls controls;
    int32_t n_keep;
  };
  const row rows[] = {
      {{10, 4, 3, 0}, 2},  {{10, 3, 4, 0}, 1},       {{10, 10, 1, 0}, 0}, {{0, -3, 1, 0}, 3},
      {{5, -2, 1, 0}, 7},  {{1000, 500, 5, 0}, 100}, {{0, 7, 2, 0}, -3},  // -7 / 2 truncates to -3
      {{7, 0, -2, 0}, -3},
  };
  for (const row& r : rows) {
    EXPECT_EQ(compute_n_keep(r.controls), r.n_keep)
        << r.controls.n_iter << " " << r.controls.n_burn << " " << r.controls.n_thin;
  }
}

TEST(ComputeNKeep, RefusesWhatHasNo32BitResultInsteadOfTrapping) {
  const int32_t big = std::numeric_limits<int32_t>::max();
  const int32_t small = std::numeric_limits<int32_t>::min();
  EXPECT_THROW(compute_n_keep({10, 0, 0, 0}), std::invalid_argument);
  EXPECT_THROW(compute_n_keep({big, -1, 1, 0}), std::invalid_argument);
  EXPECT_THROW(compute_n_keep({small, 0, -1, 0}), std::invalid_argument);
}

// Each stored row must be exactly the state of the iteration the rule names;
// a run storing every iteration supplies the reference for each iteration.
TEST(StorageRule, RowsHoldTheNamedIterations) {
  const arma::vec y = lcg_series(6, 11);
  const sampler_result every = run_quietly(y, {10, 0, 1, 5});
  struct row {
    run_controls controls;
    std::vector<int> iterations;  // 0 marks a row that no iteration reaches
  };
  const row rows[] = {
      {{10, 4, 3, 5}, {7, 10}},   {{10, 3, 4, 5}, {7}},
      {{10, 10, 1, 5}, {}},       {{5, -2, 1, 5}, {1, 2, 3, 4, 5, 0, 0}},
      {{0, -3, 1, 5}, {0, 0, 0}}, {{10, 0, 1, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const row& r : rows) {
    const sampler_result got = run_quietly(y, r.controls);
    ASSERT_EQ(got.param_draws.n_rows, r.iterations.size());
    ASSERT_EQ(got.param_draws.n_cols, 3u);
    ASSERT_EQ(got.path_draws.n_rows, r.iterations.size());
    ASSERT_EQ(got.path_draws.n_cols, 6u);
    for (arma::uword i = 0; i < r.iterations.size(); ++i) {
      const int it = r.iterations[i];
      const arma::rowvec want_p =
          it > 0 ? arma::rowvec(every.param_draws.row(it - 1)) : arma::rowvec(3, arma::fill::zeros);
      const arma::rowvec want_h =
          it > 0 ? arma::rowvec(every.path_draws.row(it - 1)) : arma::rowvec(6, arma::fill::zeros);
      EXPECT_TRUE(same_bits(got.param_draws.row(i), want_p))
          << "row " << i << " of " << r.controls.n_iter << "/" << r.controls.n_burn << "/"
          << r.controls.n_thin;
      EXPECT_TRUE(same_bits(got.path_draws.row(i), want_h)) << "row " << i;
    }
  }
}

TEST(RunSampler, EqualInputsGiveEqualBitsAndOtherSeedsOtherChains) {
  const arma::vec y = lcg_series(50, 3);
  const sampler_result a = run_quietly(y, {200, 20, 2, 42});
  const sampler_result b = run_quietly(y, {200, 20, 2, 42});
  const sampler_result c = run_quietly(y, {200, 20, 2, 43});
  EXPECT_TRUE(same_bits(a.param_draws, b.param_draws));
  EXPECT_TRUE(same_bits(a.path_draws, b.path_draws));
  EXPECT_FALSE(same_bits(a.param_draws, c.param_draws));
}

TEST(RunSampler, RecordedSigmaIsTheDrawAndItsSquareComesBack) {
  // The next iteration restarts from sigma2 = sigma*sigma, and sqrt of that
  // returns the recorded sigma exactly for values in the normal range.
  const sampler_result r = run_quietly(lcg_series(40, 9), {100, 0, 1, 8});
  for (arma::uword i = 0; i < r.param_draws.n_rows; ++i) {
    const double sigma = r.param_draws(i, 2);
    EXPECT_EQ(bits_of(std::sqrt(sigma * sigma)), bits_of(sigma));
  }
}

TEST(RunSampler, SeriesOfLengthOneFailsInTheFirstSweepAfterTheStartMessage) {
  text_log log;
  testing::internal::CaptureStderr();
  try {
    run_sampler(arma::vec{0.5}, typical_settings(), {10, 0, 1, 1}, text_sink_to(log));
    ADD_FAILURE() << "no error";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Mat::operator(): index out of bounds");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nerror: Mat::operator(): index out of bounds\n");
  EXPECT_EQ(log.all, ruler_and_start);
}

TEST(RunSampler, SeriesOfLengthOneWithoutIterationsReturnsZeros) {
  const sampler_result r = run_quietly(arma::vec{0.5}, {0, -2, 1, 1});
  EXPECT_TRUE(same_bits(r.param_draws, arma::mat(2, 3, arma::fill::zeros)));
  EXPECT_TRUE(same_bits(r.path_draws, arma::mat(2, 1, arma::fill::zeros)));
}

TEST(RunSampler, EmptySeriesFailsBeforeAnyText) {
  for (int32_t n_iter : {0, 5}) {
    text_log log;
    testing::internal::CaptureStderr();
    EXPECT_THROW(run_sampler(arma::vec(), typical_settings(), {n_iter, 0, 1, 1}, text_sink_to(log)),
                 std::out_of_range);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nerror: Mat::operator(): index out of bounds\n");
    EXPECT_EQ(log.calls, 0);
  }
}

TEST(RunSampler, NegativeNKeepIsArmadillosSizeError) {
  testing::internal::CaptureStderr();
  EXPECT_THROW(run_quietly(lcg_series(5, 1), {10, 0, -1, 1}), std::logic_error);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("requested size is too large"),
            std::string::npos);
}

TEST(RunSampler, ImproperConditionalLawFlowsAsNonFiniteValuesWithoutAborting) {
  // A negative rate makes the gamma scale negative: the draw is negative, so
  // sigma = 1/sqrt(g) is not a number and carries on through the chain.
  sampler_settings s = typical_settings();
  s.sigma2_rate = -1e6;
  const sampler_result r = run_quietly(lcg_series(30, 2), {5, 0, 1, 1}, s);
  ASSERT_EQ(r.param_draws.n_rows, 5u);
  for (arma::uword i = 0; i < 5; ++i) {
    EXPECT_TRUE(std::isnan(r.param_draws(i, 2))) << "row " << i;
  }
  EXPECT_TRUE(std::isnan(r.param_draws(4, 1)));  // mu follows from the NaN sigma
}

// A streamed run hands over exactly the draws a stored run keeps.
TEST(RunSampler, StreamedDrawsAreTheStoredOnes) {
  const arma::vec y = lcg_series(25, 4);
  const sampler_result want = run_quietly(y, {60, 10, 7, 5}, typical_settings());
  arma::mat params(want.param_draws.n_rows, 3), paths(want.path_draws.n_rows, 25);
  arma::uword taken = 0;
  auto take = [&](arma::uword row, const model_state& state) {
    params.row(row) = arma::rowvec{state.phi, state.mu, state.sigma};
    paths.row(row) = state.h.t();
    ++taken;
  };
  run_sampler_streamed(y, typical_settings(), {60, 10, 7, 5}, text_sink{}, iteration_hook{},
                       draw_consumer_to(take));
  EXPECT_EQ(taken, want.param_draws.n_rows);
  EXPECT_TRUE(same_bits(params, want.param_draws));
  EXPECT_TRUE(same_bits(paths, want.path_draws));
}

// The run says where its state stopped being finite, and an empty sink (or
// hook) is allowed: it shows nothing.
TEST(RunSampler, ReportsTheFirstNonFiniteIterationAndTakesEmptyCallbacks) {
  const arma::vec y = lcg_series(30, 2);
  struct row {
    const char* what;
    int setting;
    double value;
    int64_t first;
  };
  const row rows[] = {
      {"proper", 3, 0.0, 0},
      {"sigma2_rate -1e6: NaN sigma at once", 6, -1e6, 1},
      {"mu_mean 1e300", 3, 1e300, 1},
  };
  for (const row& r : rows) {
    double slots[n_settings];
    for (int i = 0; i < n_settings; ++i) {
      slots[i] = setting_slot(typical_settings(), i);
    }
    slots[r.setting] = r.value;
    arma::mat params(8, 3, arma::fill::zeros);
    const run_health health = run_sampler_into(y, settings_from_slots(slots), {8, 0, 1, 1},
                                               text_sink{}, iteration_hook{}, params, nullptr);
    EXPECT_EQ(health.first_non_finite_iteration, r.first) << r.what;
    const run_health streamed =
        run_sampler_streamed(y, settings_from_slots(slots), {8, 0, 1, 1}, text_sink{},
                             iteration_hook{}, draw_consumer{});
    EXPECT_EQ(streamed.first_non_finite_iteration, r.first) << r.what;
  }
}

}  // namespace
