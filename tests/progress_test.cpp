/*
 * Pins the text that a sampler run sends to its sink: the ruler, a start message, the line of
 * marks and an end message. A text_log gathers that text and counts the calls, through the sink
 * made by text_sink_to. Some tests drive print_ruler or progress_tick alone, others a whole
 * run_sampler, so both the pieces and their order are held.
 */
#include <gtest/gtest.h>

#include <string>

#include <svmh/sampler.h>
#include "progress.h"
#include "test_support.h"

using namespace svmh;

namespace {

// 50 characters, as many as the marks of a run of 50 or 1000 iterations.
const char* const ruler = "|------------|-----------|------------|----------|";

// Iterations count from 1; with n_iter 0 nothing ticks and the text is empty.
std::string marks_of(int32_t n_iter) {
  text_log log;
  for (int32_t it = 1; it <= n_iter; ++it) {
    progress_tick(it, n_iter, text_sink_to(log));
  }
  return log.all;
}

TEST(Progress, RulerIsFiftyCharactersSentOneByOne) {
  text_log log;
  print_ruler(text_sink_to(log));
  EXPECT_EQ(log.all, ruler);
  EXPECT_EQ(log.calls, 50);
}

TEST(Progress, WholeTextOfAThousandIterationRun) {
  text_log log;
  const arma::vec y = lcg_series(3, 7);
  run_sampler(y, typical_settings(), {1000, 0, 1, 1}, text_sink_to(log));
  // The 48 dashes stand for iterations 40, 60, ..., 980.
  EXPECT_EQ(log.all, std::string(ruler) + "\n MCMC Loops Start Here! \n|" + std::string(48, '-') +
                         "|\n Done for MCMC Loop \n");
}

TEST(Progress, MarkLineForEachRunLength) {
  struct row {
    int32_t n_iter;
    std::string marks;
  };
  // For 101 the step is 2, with dashes at 4, 6, ..., 100; for 99 it is 1, with dashes at 2 to 98.
  const row rows[] = {
      {50, "|" + std::string(48, '-') + "|"},
      {101, "|" + std::string(49, '-') + "|"},
      {99, "|" + std::string(97, '-') + "|"},
      {149, "|" + std::string(73, '-') + "|"},  // step 2: dashes at 4, 6, ..., 148
      {1, "|"},
      {2, "||"},
      // Shorter than 50: every middle iteration gets a dash, as with step 1.
      {3, "|-|"},
      {49, "|" + std::string(47, '-') + "|"},
      {0, ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(marks_of(r.n_iter), r.marks) << "n_iter = " << r.n_iter;
  }
}

TEST(Progress, FirstDashComesAtTwiceTheStep) {
  // n_iter = 1000: step 20, so iteration 20 shows nothing and 40 the first dash.
  text_log at20, at40, at1000;
  progress_tick(20, 1000, text_sink_to(at20));
  progress_tick(40, 1000, text_sink_to(at40));
  progress_tick(1000, 1000, text_sink_to(at1000));
  EXPECT_EQ(at20.all, "");
  EXPECT_EQ(at40.all, "-");
  EXPECT_EQ(at1000.all, "|");
}

TEST(Progress, RunWithoutIterationsStillSendsRulerAndMessages) {
  text_log log;
  run_sampler(lcg_series(5, 1), typical_settings(), {-4, -6, 1, 1}, text_sink_to(log));
  // The newline that ends the mark line is sent even when that line is empty.
  EXPECT_EQ(log.all, std::string(ruler) + "\n MCMC Loops Start Here! \n\n Done for MCMC Loop \n");
}

}  // namespace
