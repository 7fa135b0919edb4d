/*
 * Checks the validation of a sampler run's inputs: which series, settings and controls are
 * accepted, and the exact id and message given for each refused one. Most tests start from a short
 * valid series and typical settings, spoil one value and pass all three to check_run_inputs, whose
 * result is empty when nothing is wrong. One test spoils several inputs at once to fix the order
 * in which problems are reported. The last covers an earlier step, the conversion of a real number
 * to a 32-bit control.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <svmh/input_check.h>
#include "test_support.h"

using namespace svmh;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Typical settings with one slot replaced, so that a refusal can come only from that slot. The
// slot counts from 0 here but from 1 in the messages: with_slot(7, 1.0) is reported as slot 8. It
// has to be below n_settings, since it indexes the array unchecked.
sampler_settings with_slot(int slot, double v) {
  double slots[n_settings];
  for (int i = 0; i < n_settings; ++i) {
    slots[i] = setting_slot(typical_settings(), i);
  }
  slots[slot] = v;
  return settings_from_slots(slots, n_settings);
}

// The series has T = 10, so sigma2_shape has to exceed -T/2 = -5: -4.9 passes here and -5 is
// refused in the next test. A negative prior mean and a burn-in equal to the iterations are
// accepted too.
TEST(InputCheck, AcceptsATypicalRunAndTheEdgesOfEachRange) {
  const arma::vec y = lcg_series(10, 1);
  EXPECT_FALSE(check_run_inputs(y, typical_settings(), {100, 10, 1, 1}));
  EXPECT_FALSE(check_run_inputs(y, typical_settings(), {10, 10, 1, -1}));  // n_keep = 0
  EXPECT_FALSE(check_run_inputs(y, with_slot(6, 0.0), {10, 0, 1, 1}));     // sigma2_rate = 0
  EXPECT_FALSE(check_run_inputs(y, with_slot(5, -4.9), {10, 0, 1, 1}));    // > -T/2
  EXPECT_FALSE(check_run_inputs(y, with_slot(3, -50), {10, 0, 1, 1}));
}

TEST(InputCheck, RefusesEachBadInputNamingItAndItsValue) {
  struct row {
    const char* what;
    arma::vec y;
    sampler_settings settings;
    run_controls controls;
    const char* id;
    const char* message;
  };
  const arma::vec y = lcg_series(10, 1);
  arma::vec y_nan = y;
  // Messages count days from 1, so index 3 is reported as t = 4, and index 7 below as t = 8.
  y_nan(3) = nan;
  arma::vec y_inf = y;
  y_inf(7) = -inf;
  const sampler_settings ok = typical_settings();
  const run_controls run = {100, 10, 1, 1};
  // Each row spoils one input and leaves the others valid. The phi01_init of 1e-320 is above 0 and
  // so inside (0, 1), yet 2*1e-320 - 1 rounds to exactly -1, which is why it has a message of its
  // own. With n_iter 2147483647 and n_burn -1 the span would be 2147483648, one more than 32
  // signed bits hold.
  const row rows[] = {
      {"thin 0", y, ok, {100, 10, 0, 1}, "svmh:badThin", "n_thin is 0, but must be >= 1"},
      {"thin < 0", y, ok, {100, 10, -3, 1}, "svmh:badThin", "n_thin is -3, but must be >= 1"},
      {"burn < 0: rows for iterations that never run",
       y,
       ok,
       {10, -5, 1, 1},
       "svmh:negativeBurn",
       "n_burn is -5, but must be >= 0"},
      {"phi01_init whose phi rounds to -1", y, with_slot(7, 1e-320), run, "svmh:badSetting",
       "settings slot 8 (phi01_init) is 1e-320, but must be larger: the starting phi 2*phi01_init "
       "- 1 rounds to -1, where the stationary variance of h_0 is infinite"},
      {"burn > iter",
       y,
       ok,
       {100, 101, 1, 1},
       "svmh:burnExceedsIter",
       "n_iter is 100, but must be >= n_burn (101)"},
      {"span > 32 bits, which only a negative burn-in reaches",
       y,
       ok,
       {2147483647, -1, 1, 1},
       "svmh:negativeBurn",
       "n_burn is -1, but must be >= 0"},
      {"NaN k", y, with_slot(0, nan), run, "svmh:nonFiniteSetting",
       "settings slot 1 (k) is nan, but must be a finite number"},
      {"inf mu_init", y, with_slot(8, inf), run, "svmh:nonFiniteSetting",
       "settings slot 9 (mu_init) is inf, but must be a finite number"},
      {"k 0", y, with_slot(0, 0.0), run, "svmh:badSetting",
       "settings slot 1 (k) is 0, but must be > 0"},
      {"phi_a", y, with_slot(1, -1.0), run, "svmh:badSetting",
       "settings slot 2 (phi_a) is -1, but must be > 0"},
      {"phi_b", y, with_slot(2, 0.0), run, "svmh:badSetting",
       "settings slot 3 (phi_b) is 0, but must be > 0"},
      {"mu_var", y, with_slot(4, 0.0), run, "svmh:badSetting",
       "settings slot 5 (mu_var) is 0, but must be > 0"},
      {"shape", y, with_slot(5, -5.0), run, "svmh:badSetting",
       "settings slot 6 (sigma2_shape) is -5, but must be > -T/2 = -5"},
      {"rate", y, with_slot(6, -0.5), run, "svmh:badSetting",
       "settings slot 7 (sigma2_rate) is -0.5, but must be >= 0"},
      {"phi01_init as phi", y, with_slot(7, -0.3), run, "svmh:badSetting",
       "settings slot 8 (phi01_init) is -0.3, but must be in (0, 1): it is "
       "(phi+1)/2, so the starting phi is -1.6"},
      {"phi01_init 1", y, with_slot(7, 1.0), run, "svmh:badSetting",
       "settings slot 8 (phi01_init) is 1, but must be in (0, 1): it is (phi+1)/2, so the "
       "starting phi is 1"},
      {"sigma2_init", y, with_slot(9, 0.0), run, "svmh:badSetting",
       "settings slot 10 (sigma2_init) is 0, but must be > 0"},
      {"NaN y", y_nan, ok, run, "svmh:nonFiniteSeries",
       "y_t at t = 4 is nan, but every y_t must be finite"},
      {"-inf y", y_inf, ok, run, "svmh:nonFiniteSeries",
       "y_t at t = 8 is -inf, but every y_t must be finite"},
      {"one value, a run",
       arma::vec{0.5},
       ok,
       {1, 0, 1, 1},
       "svmh:shortSeries",
       "y has 1 values, but a run needs at least 2"},
  };
  for (const row& r : rows) {
    const auto problem = check_run_inputs(r.y, r.settings, r.controls);
    // Stops the test when nothing was reported, because the lines below read through problem.
    ASSERT_TRUE(problem) << r.what;
    EXPECT_EQ(problem->id, r.id) << r.what;
    EXPECT_EQ(problem->message, r.message) << r.what;
  }
}

TEST(InputCheck, ReportsControlsBeforeSettingsBeforeTheSeries) {
  arma::vec y = lcg_series(10, 1);
  y(0) = nan;
  // All three inputs are bad here and the control is named. With n_thin mended in the next call
  // the setting is named, although y(0) is still NaN.
  EXPECT_EQ(check_run_inputs(y, with_slot(4, -1), {1, 0, 0, 1})->id, "svmh:badThin");
  EXPECT_EQ(check_run_inputs(y, with_slot(4, -1), {1, 0, 1, 1})->id, "svmh:badSetting");
}

}  // namespace

// A control given as a real number (Octave's and Python's) is truncated
// toward zero first, so the range's ends hold their fractions too.
TEST(InputCheck, AControlGivenAsANumberIsTruncatedThenChecked) {
  // Declared again because this test stands outside the unnamed namespace, where a plain nan could
  // also mean the C library's function of that name.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Truncation comes before the range check, so 2147483647.9 is kept as 2147483647. The lowest
  // value is written -2147483647 - 1 because 2147483648 does not fit a 32-bit int.
  const struct {
    double v;
    int32_t value;
  } kept[] = {{2.9, 2},
              {-2.9, -2},
              {2147483647.0, 2147483647},
              {2147483647.9, 2147483647},
              {-2147483648.0, -2147483647 - 1},
              {-2147483648.9, -2147483647 - 1}};
  for (const auto& c : kept) {
    const control_number n = control_of_number("seed", c.v);
    EXPECT_FALSE(n.problem) << c.v;
    EXPECT_EQ(n.value, c.value) << c.v;
  }
  // The first two are the nearest whole numbers outside the 32-bit range on either side; NaN and
  // the infinities have no integer value to truncate to.
  for (const double v : {2147483648.0, -2147483649.0, nan, inf, -inf}) {
    const control_number n = control_of_number("'iter'", v);
    ASSERT_TRUE(n.problem) << v;
    EXPECT_EQ(n.problem->id, "svmh:badControl");
    // A result of 0 from rfind with position 0 means the message starts with this text, so the
    // control's name appears just as the caller spelled it, quotes included.
    EXPECT_EQ(n.problem->message.rfind("'iter' is ", 0), 0u) << n.problem->message;
  }
}
