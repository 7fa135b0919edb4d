/*
 * Pins what a caller can rely on from a sampler run: how many draws it stores, which iterations
 * they come from, that equal seeds repeat the chain bit for bit, and how a failure surfaces. The
 * run controls go through compute_n_keep, whose count fixes the rows of the result matrices. A run
 * then hands over its draws by one of three routes: run_sampler returns matrices, run_sampler_into
 * fills the caller's, and run_sampler_streamed passes on one state per stored draw. Exceptions end
 * in describe_run_failure, which turns them into an identifier and a message. Armadillo prints its
 * errors to stderr before throwing, so tests that provoke them capture stderr.
 */
#include <gtest/gtest.h>

#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include <svmh/run_error.h>
#include <svmh/run_failure.h>
#include <svmh/sampler.h>
#include <svmh/shared_constants.h>
#include "test_support.h"

using namespace svmh;

namespace {

// The whole text a run shows before its first iteration. Comparing a log with it for equality also
// proves that nothing was shown after it.
const std::string ruler_and_start =
    "|------------|-----------|------------|----------|\n MCMC Loops Start Here! \n";

// The log dies with this call and its text is dropped, so a test that checks the text has to call
// run_sampler with a log of its own.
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
  // Controls are n_iter, n_burn, n_thin, seed, and the count is (n_iter - n_burn) / n_thin in
  // integer division: (10 - 3) / 4 gives 1. A negative burn-in raises the count above the number
  // of iterations, as in 5 - (-2) = 7, and a negative count is returned as it is, not clamped to
  // 0.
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
  struct row {
    run_controls controls;
    const char* error;
  };
  // 2147483647 - (-1) is 2147483648 and -2147483648 - 1 is -2147483649, each one step outside
  // int32_t. Signed overflow and division by zero are undefined behaviour in C++, so these inputs
  // have to be caught before the arithmetic is done.
  const row rows[] = {
      {{10, 0, 0, 0}, "svmh:sizeError: compute_n_keep: n_thin is 0, so no iteration can be stored"},
      {{big, -1, 1, 0},
       "svmh:sizeError: compute_n_keep: n_iter - n_burn lies outside the 32-bit range"},
      {{small, 0, -1, 0},
       "svmh:sizeError: compute_n_keep: n_iter - n_burn lies outside the 32-bit range"},
      {{small, 1, 1, 0},
       "svmh:sizeError: compute_n_keep: n_iter - n_burn lies outside the 32-bit range"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(run_error_of([&] { static_cast<void>(compute_n_keep(r.controls)); }), r.error)
        << r.controls.n_iter << " " << r.controls.n_burn << " " << r.controls.n_thin;
  }
  // The edges that still have a result.
  EXPECT_EQ(compute_n_keep({big, 0, 1, 0}), big);
  // -2147483648 - (-1) is -2147483647, and dividing that by -1 gives 2147483647, the largest
  // int32_t.
  EXPECT_EQ(compute_n_keep({small, -1, -1, 0}), big);
}

// The records start where a user would: the fit's run lengths, and a state
// that holds nothing.
TEST(RunControls, StartAtTheSharedConstantsRunLengths) {
  // A const object without an initializer compiles only if the type supplies its own defaults. The
  // literals below pin the values, and the comparisons with default_run_controls keep the two
  // sources from drifting apart.
  const run_controls c;
  const run_controls shared = default_run_controls();
  EXPECT_EQ(c.n_iter, 22000);
  EXPECT_EQ(c.n_burn, 2000);
  EXPECT_EQ(c.n_thin, 20);
  EXPECT_EQ(c.seed, 1);
  EXPECT_EQ(c.n_iter, shared.n_iter);
  EXPECT_EQ(c.n_burn, shared.n_burn);
  EXPECT_EQ(c.n_thin, shared.n_thin);
  EXPECT_EQ(c.seed, shared.seed);
  EXPECT_EQ(compute_n_keep(c), 1000);
}

// Comparing bits demands +0.0, where an ordinary comparison would let -0.0 pass.
TEST(ModelState, StartsAtZerosWithAnEmptyPath) {
  const model_state s;
  EXPECT_EQ(bits_of(s.phi), 0u);
  EXPECT_EQ(bits_of(s.mu), 0u);
  EXPECT_EQ(bits_of(s.sigma), 0u);
  EXPECT_EQ(bits_of(s.sigma2), 0u);
  EXPECT_EQ(s.h.n_elem, 0u);
}

// Each stored row must be exactly the state of the iteration the rule names;
// a run storing every iteration supplies the reference for each iteration.
TEST(StorageRule, RowsHoldTheNamedIterations) {
  const arma::vec y = lcg_series(6, 11);
  // Thinning 1 and no burn-in store every iteration, so iteration it sits in row it - 1. The runs
  // below must share this seed and series, since their rows are compared with these bit for bit.
  const sampler_result every = run_quietly(y, {10, 0, 1, 5});
  struct row {
    run_controls controls;
    std::vector<int> iterations;  // 0 marks a row that no iteration reaches
  };
  // An iteration is stored when it lies past the burn-in by a multiple of n_thin, and the rows
  // fill from the top: 4 + 3 = 7 and 4 + 6 = 10 for the first case. With n_iter 5 and n_burn -2
  // there are seven rows but five iterations, so the last two rows stay zero.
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

// Seed 43 differs from 42 by one, so the last check also shows that neighbouring seeds do not
// share a chain.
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
    // The exact message tells Armadillo's bounds check from another out_of_range the run might
    // throw.
    EXPECT_STREQ(e.what(), "Mat::operator(): index out of bounds");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nerror: Mat::operator(): index out of bounds\n");
  EXPECT_EQ(log.all, ruler_and_start);
}

// n_keep is (0 - (-2)) / 1 = 2, so two rows are allocated, yet no sweep runs to index past the
// single point. The failure of a series this short therefore belongs to the sweep, not to the
// setup.
TEST(RunSampler, SeriesOfLengthOneWithoutIterationsReturnsZeros) {
  const sampler_result r = run_quietly(arma::vec{0.5}, {0, -2, 1, 1});
  EXPECT_TRUE(same_bits(r.param_draws, arma::mat(2, 3, arma::fill::zeros)));
  EXPECT_TRUE(same_bits(r.path_draws, arma::mat(2, 1, arma::fill::zeros)));
}

TEST(RunSampler, EmptySeriesFailsBeforeAnyText) {
  // Zero iterations fail just as five do, which places the error in the setup ahead of the loop.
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

// 10 / -1 gives -10 rows, which becomes a huge number once taken as an unsigned matrix size.
// std::out_of_range derives from std::logic_error and would satisfy the type check too, so the
// text on stderr is what identifies the size error.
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
  // (60 - 10) / 7 truncates to 7 draws, taken at iterations 17, 24 and so on to 59; iteration 60
  // is run but not stored.
  const arma::vec y = lcg_series(25, 4);
  const sampler_result want = run_quietly(y, {60, 10, 7, 5}, typical_settings());
  arma::mat params(want.param_draws.n_rows, 3), paths(want.path_draws.n_rows, 25);
  arma::uword taken = 0;
  auto take = [&](arma::uword row, const model_state& state) {
    // The columns of a stored run are phi, mu, sigma in this order, which the comparison below
    // depends on.
    params.row(row) = arma::rowvec{state.phi, state.mu, state.sigma};
    paths.row(row) = state.h.t();
    ++taken;
  };
  run_sampler_streamed(y, typical_settings(), {60, 10, 7, 5}, text_sink{}, iteration_hook{},
                       draw_consumer_to(take));
  // A row handed over twice would overwrite itself and leave the matrices equal; the count reveals
  // it.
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
  // Iterations count from 1, so 0 means the state stayed finite throughout. The value 1e300 is
  // itself finite, but its square or its exponential exceeds the largest double, about 1.8e308.
  const row rows[] = {
      {"proper", 3, 0.0, 0},
      {"sigma2_rate -1e6: NaN sigma at once", 6, -1e6, 1},
      {"mu_mean 1e300", 3, 1e300, 1},
  };
  for (const row& r : rows) {
    // Settings are addressed by slot number so that one table row can replace a single value: all
    // slots are copied from the typical settings, then one is overwritten. In the table slot 3 is
    // mu_mean and slot 6 is sigma2_rate.
    double slots[n_settings];
    for (int i = 0; i < n_settings; ++i) {
      slots[i] = setting_slot(typical_settings(), i);
    }
    slots[r.setting] = r.value;
    // Eight rows match (8 - 0) / 1 stored draws, as run_sampler_into requires; the null pointer
    // passed with it means that no paths are kept.
    arma::mat params(8, 3, arma::fill::zeros);
    const run_health health =
        run_sampler_into(y, settings_from_slots(slots, n_settings), {8, 0, 1, 1}, text_sink{},
                         iteration_hook{}, params, nullptr);
    EXPECT_EQ(health.first_non_finite_iteration, r.first) << r.what;
    const run_health streamed =
        run_sampler_streamed(y, settings_from_slots(slots, n_settings), {8, 0, 1, 1}, text_sink{},
                             iteration_hook{}, draw_consumer{});
    EXPECT_EQ(streamed.first_non_finite_iteration, r.first) << r.what;
  }
}

// Result matrices of another size are refused before the run shows anything.
TEST(RunSampler, IntoMatricesOfAnotherSizeIsRefusedBeforeAnyText) {
  const arma::vec y = lcg_series(6, 1);
  const run_controls controls = {10, 0, 2, 1};  // 5 stored draws
  struct row {
    const char* what;
    arma::uword param_rows, param_cols, path_rows, path_cols;
    bool paths;
  };
  // The fitting sizes are 5 x 3 and 5 x 6, and each row departs from them in one dimension, so a
  // check left out for that dimension shows up by name. In the last row the paths pointer is null,
  // and the parameter matrix must still be checked.
  const row rows[] = {
      {"a row too few", 4, 3, 5, 6, true},       {"a row too many", 6, 3, 5, 6, true},
      {"a column too few", 5, 2, 5, 6, true},    {"paths a row short", 5, 3, 4, 6, true},
      {"paths a point short", 5, 3, 5, 5, true}, {"no paths, parameters short", 4, 3, 0, 0, false},
  };
  for (const row& r : rows) {
    text_log log;
    arma::mat params(r.param_rows, r.param_cols, arma::fill::zeros);
    arma::mat paths(r.path_rows, r.path_cols, arma::fill::zeros);
    EXPECT_EQ(
        run_error_of([&] {
          static_cast<void>(run_sampler_into(y, typical_settings(), controls, text_sink_to(log),
                                             iteration_hook{}, params, r.paths ? &paths : nullptr));
        }),
        "svmh:sizeError: run_sampler_into: the result matrices must be n_keep x 3 and "
        "n_keep x T")
        << r.what;
    EXPECT_EQ(log.calls, 0) << r.what;
  }
  // The same call with fitting sizes has to go through. The matrices start at zero, so a phi with
  // nonzero bits in the last row shows that the run wrote all the way down.
  arma::mat params(5, 3, arma::fill::zeros), paths(5, 6, arma::fill::zeros);
  run_sampler_into(y, typical_settings(), controls, text_sink{}, iteration_hook{}, params, &paths);
  EXPECT_NE(bits_of(params(4, 0)), 0u);
}

// Every front end names a failed run by describe_run_failure: the sampler's
// own refusals by their identifier, Armadillo's and the system's by their type.
TEST(DescribeRunFailure, NamesEachKindOfFailureKeepingItsMessage) {
  struct row {
    const char* what;
    std::exception_ptr failure;
    const char* id;
    const char* message;
  };
  // std::out_of_range is itself a std::logic_error, so the index case holds only if the more
  // derived type is recognised first. For memory the message is a fixed text, not the what() of
  // std::bad_alloc, and the last two rows carry no what() at all.
  const row rows[] = {
      {"the sampler's own",
       std::make_exception_ptr(run_error("svmh:phiProposalsExhausted", "draw_phi: gave up")),
       "svmh:phiProposalsExhausted", "draw_phi: gave up"},
      {"an index",
       std::make_exception_ptr(std::out_of_range("Mat::operator(): index out of bounds")),
       "svmh:indexError", "Mat::operator(): index out of bounds"},
      {"memory", std::make_exception_ptr(std::bad_alloc()), "svmh:outOfMemory",
       "arma::memory::acquire(): out of memory"},
      {"a size", std::make_exception_ptr(std::logic_error("requested size is too large")),
       "svmh:sizeError", "requested size is too large"},
      {"another exception", std::make_exception_ptr(std::runtime_error("the disk is full")),
       "svmh:runFailed", "the disk is full"},
      {"not an exception", std::make_exception_ptr(42), "svmh:runFailed",
       "the run failed with an unknown error"},
      {"nothing", std::exception_ptr(), "svmh:runFailed", "the run failed with an unknown error"},
  };
  for (const row& r : rows) {
    const input_problem named = describe_run_failure(r.failure);
    EXPECT_EQ(named.id, r.id) << r.what;
    EXPECT_EQ(named.message, r.message) << r.what;
  }
}

// The run's failures reach the front ends under the identifiers they report.
TEST(DescribeRunFailure, NamesTheRunsOwnFailures) {
  // Returns the identifier a front end would report for run. If run does not throw, the pointer
  // stays null and the result is svmh:runFailed, which none of the expectations below accepts.
  auto failure_of = [](auto run) {
    testing::internal::CaptureStderr();  // Armadillo's error lines
    std::exception_ptr failure;
    try {
      run();
    } catch (...) {
      failure = std::current_exception();
    }
    // Reached whether or not run threw, because googletest allows one stderr capture at a time and
    // the next call starts another.
    testing::internal::GetCapturedStderr();
    return describe_run_failure(failure).id;
  };
  const arma::vec y = lcg_series(5, 1);
  EXPECT_EQ(failure_of([&] { run_quietly(arma::vec{0.5}, {10, 0, 1, 1}); }), "svmh:indexError");
  // The two size errors arise differently: thinning -1 yields -10 rows, which Armadillo refuses,
  // while thinning 0 is refused by compute_n_keep with its own run_error. Both must reach the user
  // under one identifier.
  EXPECT_EQ(failure_of([&] { run_quietly(y, {10, 0, -1, 1}); }), "svmh:sizeError");
  EXPECT_EQ(failure_of([&] { run_quietly(y, {10, 0, 0, 1}); }), "svmh:sizeError");
}

}  // namespace
